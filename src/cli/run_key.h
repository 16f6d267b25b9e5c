// What tells the reports of one split count from another's: a hash of what decides the rows, so
// that --merge refuses shards of different counts and takes those of one count however their
// command lines were written.
#pragma once

#include <vector>

#include <QByteArray>

#include "cli/options.h"

namespace cli {

// The run key of options, 16 hex digits: the operands in their order, each option that decides
// the rows in one fixed form whatever its place on the command line, the rules by what they
// require (not the file that held them) and the globs left out by their text (those of
// --exclude-from files among them, not the files' names). Leaves out --shard, -o, and what only
// changes how a count runs or is watched (-j, --log, --progress, -q, --trace).
QByteArray runKey(const Options& options, const std::vector<QByteArray>& excluded);

}  // namespace cli
