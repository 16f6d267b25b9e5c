// orvinta-count --merge: the reports of the shards of one split count, checked (every shard of
// the same N once, whole, of the same count and kind of report) and written as one report.
#pragma once

#include "cli/count_command.h"
#include "cli/options.h"

namespace cli {

// Merges the reports that options.paths name; returns the exit status: 0 when they were merged,
// 1 when one is missing, repeated, cut short, unreadable or of another count (each named on
// standard error, and nothing written), 2 for a format they cannot be written in, 3 when the
// merged report could not be written.
int mergeReports(const Options& options, CountCommand::Streams streams);

}  // namespace cli
