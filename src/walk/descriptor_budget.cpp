#include "walk/descriptor_budget.h"

#include <algorithm>
#include <cstdint>

namespace cli {
namespace {

constexpr DescriptorBudget kAmple;
constexpr DescriptorBudget kAmpleForAShard{.listingThreads = 16, .foldersAhead = 64};
// Each count, in order or ahead, holds two descriptors for a moment.
constexpr std::size_t kPerCount = 2;
// Files handed out ahead for each worker, at the least, for counting ahead to pay.
constexpr std::size_t kAheadPerWorker = 4;

}  // namespace

std::optional<DescriptorBudget> shareDescriptors(std::size_t left, std::size_t jobs, bool sharded) {
    if (left < kDescriptorsToCount) return std::nullopt;
    const DescriptorBudget& ample = sharded ? kAmpleForAShard : kAmple;
    // What the program holds whatever it counts: the count in order, the log, a list of paths.
    const std::size_t spare = left - (kDescriptorsToCount - 2);
    DescriptorBudget budget;
    // A quarter for the listing ahead, each of its threads holding one more while it reads.
    budget.foldersAhead = std::clamp<std::size_t>(spare / 4, 1, ample.foldersAhead);
    budget.listingThreads =
        std::clamp<std::size_t>(budget.foldersAhead / 4, 1, ample.listingThreads);
    const std::size_t listing = budget.foldersAhead + budget.listingThreads;
    if (left == SIZE_MAX) {
        budget.maxCounts = jobs;
        return budget;
    }
    // The rest for counting ahead: each worker two at a time, and each file handed out ahead
    // keeps its folder open (in a tree of one file a folder, one folder each).
    const std::size_t rest = spare > listing ? spare - listing : 0;
    const std::size_t workers = rest / (kPerCount + kAheadPerWorker);
    budget.maxCounts = workers + 1;
    if (jobs != 0) budget.maxCounts = std::min(budget.maxCounts, jobs);
    budget.maxAhead = rest - kPerCount * (budget.maxCounts - 1);
    // Below the full share, the count keeps as few folders open as it can: a deep tree would keep
    // one open for each level, and files counted ahead keep theirs, so none is kept for
    // sub-folders and nothing is counted ahead.
    if (budget.foldersAhead < std::min(ample.foldersAhead, kAmple.foldersAhead)) {
        budget.holdFolders = false;
        budget.maxCounts = 1;
    }
    return budget;
}

}  // namespace cli
