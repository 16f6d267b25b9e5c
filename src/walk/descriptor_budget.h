// One budget of open files for a count: the folders its listing holds ahead and the files its
// workers count ahead share what the process may still open, so that neither leaves the other
// nothing, and the count of the file in order always finds one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace cli {

struct DescriptorBudget {
    std::size_t listingThreads = 4;
    std::size_t foldersAhead = 16;
    std::size_t maxCounts = 0;  // counts at once, the one in order included; 0: the engine's choice
    bool holdFolders = true;    // folders stay open for their sub-folders (see TreeOptions)
    std::size_t maxAhead = SIZE_MAX;  // files handed out ahead, each keeping its folder open
};

// The fewest descriptors a count needs: one folder ahead and the one its sub-folders are opened
// in, the file in order (held, then opened from that hold), the log's line and a list of paths.
inline constexpr std::size_t kDescriptorsToCount = 6;

// The shares of left descriptors (what the process may still open; huge when unlimited) for a
// count asked for at most jobs counts at once (0: no limit asked); none when left is below
// kDescriptorsToCount. A shard lists the whole tree but counts a part of it, so one that lists
// from a server (sharded) gets more listing threads and folders ahead: there each listing waits
// a round trip. On a local disk the usual ones keep up, and start sooner.
std::optional<DescriptorBudget> shareDescriptors(std::size_t left, std::size_t jobs,
                                                 bool sharded = false);

}  // namespace cli
