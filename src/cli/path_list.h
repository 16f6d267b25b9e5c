// --list: the paths of the files that a count with the same options counts, in the order it
// counts them, each ended by a line end or (-z) a NUL, so that a batch split into shards by hand
// (each shard counted with --files-from) counts exactly what one count does. Nothing is opened
// but the folders.
#pragma once

#include <atomic>

#include "cli/options.h"

namespace cli {

class TreeLister;

struct ListOutcome {
    bool anyFailure = false;    // a path or folder could not be read
    bool outputFailed = false;  // the list could not be written
};

// Writes the list to out, each failure and the repeats left out to err (unless quiet); stops
// when signal is set.
ListOutcome listPaths(const Options& options, int out, int err, const std::atomic<int>& signal,
                      TreeLister& lister);

}  // namespace cli
