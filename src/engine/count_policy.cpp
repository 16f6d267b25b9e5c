#include "engine/count_policy.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <utility>

namespace engine {

namespace {

using namespace std::chrono_literals;

// A count served from memory takes 10-20 us here (a warm cache, one to four pages, also with
// four workers at once); one that waits on a cold local disk takes about 190 us, and on a share
// with 1 ms round trip 7 ms or more. So a count of 100 us or more waited on the device.
constexpr std::chrono::nanoseconds kDeviceWait = 100us;
// Only the time a count gave its core up for is waiting for the device: a count that kept it and
// was put aside for other threads (one core, 32 workers; a loaded machine) was slow for want of a
// core, which counting deep makes worse, and a count that spent its time on the processor waited
// for nothing (on one core, in place, 32 workers switched on for cached files in 3 runs of 3
// when the wall time alone was measured, and stayed on: every count was then slow).
// A single count this long waited on a server or a disk, not on the processor or a page fault of
// the program's own code (a few hundred us at most for the first counts of a run).
constexpr std::chrono::nanoseconds kSlowCount = 1ms;
// Counts in place before the recent mean is trusted: the first of a run also pay for the
// program's own first use of libtiff.
constexpr std::size_t kMeasuredLoads = 16;
// Counts ahead in a row served from memory that end counting deep: a stretch of cached files in
// a slow walk. Counting deep again costs one slow count in place (1 ms or more), which a
// shorter stretch would not save (64 files at about 15 us).
constexpr std::size_t kFastRunEndsDeep = 64;
// Counts ahead in a row that the loads could not use, which end spreading for the rest of the
// walk: files that fail (a failure is counted again at its load) or are being written (not yet
// settled), each of which is counted twice.
constexpr std::size_t kUnusedEndsSpread = 64;
// A mean count in place below this gains nothing from other cores: handing a file to a worker
// and back costs the loading thread about 1-2 us, and a million names of which 900,000 are not
// TIFF files ran 1.14 times slower spread than in place.
constexpr std::chrono::nanoseconds kWorthSpreading = 8us;

// Workers counting deep. sshfs serves about ten requests at once, and more in flight only make
// the load's own look-up wait behind them (32 workers: share run/parallel 1.75); a cold local
// disk gains from a deeper queue (32 did better than 16 there, as well as 64).
constexpr std::size_t kDeepOnNetwork = 16;
constexpr std::size_t kDeepLocal = 32;
// Counting deep hands out four times the workers, a worker's worth at once: each load then finds
// its count ready, and memory stays flat however long the walk.
constexpr std::size_t kDeepDepthPerWorker = 4;

// Fast files on the other cores: a file costs 10-20 us in a worker, and the loading thread
// spends 4-8 us on each (the window's load, its look-up included: 7-8 us a file spread over 15
// cores). One core is always left to the loads: on two cores more workers only take the core
// they need (1.10-1.17 of the reference with four, 1.24-1.31 with 32). As many workers as keep
// ahead of the loads, and few more: a worker's count costs the processor about 1.3 times the
// same count in place (measured when the workers' opens and closes still waited for one
// another's in the process's descriptor table; each worker now has a table of its own where the
// kernel allows it), and more workers only add to that. Warm files of 1 to 5 pages (a count of
// 16-22 us in place) took 1.26-1.33 times the processor time of counting in place with 4
// workers, 1.33-1.57 with 8, at the same speed within the noise of a shared machine (window
// warm/inplace 0.37-0.52). A worker for each 4 us of the mean count in place gives them 4 to 6: a
// worker's count there still leaves it room to keep ahead of a faster load. Large batches, so the
// loading thread seldom wakes a worker, and room enough that it never waits for one.
constexpr std::chrono::nanoseconds kCountPerSpreadWorker = 4us;
constexpr std::size_t kSpreadDepth = 1024;
constexpr std::size_t kSpreadBatch = 256;
// On two cores the one worker that spreading leaves the loads takes the core the loading thread
// needs: a warm count in orvinta-count was 1.64 times slower spread than in place. A loading
// thread that takes the counts as the workers made them does little for each file and counts
// files itself while it would wait, so there every core counts, and two are enough.
constexpr std::size_t kCoresToSpreadLoads = 3;
constexpr std::size_t kCoresToSpreadCounts = 2;

const char* modeName(CountMode mode) {
    switch (mode) {
        case CountMode::InPlace:
            return "in place";
        case CountMode::Deep:
            return "deep";
        case CountMode::Spread:
            return "spread";
    }
    return "";
}

// "1 core", "2 cores".
std::string counted(std::size_t count, const char* thing) {
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

std::string microseconds(std::chrono::nanoseconds time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f us", static_cast<double>(time.count()) / 1000.0);
    return text;
}

// The workers that keep ahead of the loads when a count takes mean in place.
std::size_t workersToKeepAhead(std::chrono::nanoseconds mean) {
    const auto workers = static_cast<std::size_t>(
        (mean + kCountPerSpreadWorker - std::chrono::nanoseconds{1}) / kCountPerSpreadWorker);
    return std::clamp<std::size_t>(workers, 1, CountPolicy::kMostSpreadWorkers);
}

}  // namespace

std::size_t coresToSpread(const WalkShape& walk) {
    return walk.countsTakenAsMade ? kCoresToSpreadCounts : kCoresToSpreadLoads;
}

CountPolicy::CountPolicy(const WalkShape& walk, const MachineShape& machine,
                         std::optional<CountMode> fixedMode, Trace trace)
    : walk_(walk),
      machine_(machine),
      fixed_(fixedMode.has_value()),
      trace_(std::move(trace)),
      mode_(CountMode::InPlace),
      spreadingPays_(machine.cores >= coresToSpread(walk) && walk.longWalk &&
                     machine.maxWorkers > 0) {
    if (fixedMode) {
        mode_ = *fixedMode;
        traceMode("fixed by the owner");
    } else if (machine.maxWorkers == 0) {
        fixed_ = true;  // nothing to measure for
        traceMode("one count at once is allowed");
    } else if (walk.onNetworkOrFuse) {
        mode_ = CountMode::Deep;
        traceMode("the folder is on a network or FUSE file system");
    } else if (walk.processorBound && machine.cores >= 2) {
        mode_ = CountMode::Spread;
        traceMode("decoding is the processor's work, on " + counted(machine.cores, "core"));
    } else {
        const char* why = spreadingPays_                        ? ""
                          : machine.cores < coresToSpread(walk) ? ", too few to spread fast files"
                                                                : ", a short walk";
        traceMode("a local folder, on " + counted(machine.cores, "core") + why);
    }
}

ReadAheadShape CountPolicy::shape() const {
    switch (mode_) {
        case CountMode::InPlace:
            break;
        case CountMode::Deep: {
            const std::size_t workers =
                std::min(walk_.onNetworkOrFuse ? kDeepOnNetwork : kDeepLocal, machine_.maxWorkers);
            return {workers, kDeepDepthPerWorker * workers, std::max<std::size_t>(workers, 1)};
        }
        case CountMode::Spread: {
            if (walk_.countsTakenAsMade) {
                // The loading thread counts too while it would wait for a worker: a worker on
                // every other core for decoding. Fast files leave a quarter of the other cores
                // to the folders' listing threads, which open folders in the process's own
                // descriptor table: 20,000 warm files on 15 cores took 49-54 ms with 11 workers,
                // 57-63 ms with 14, for the same processor time or less (measured before the
                // workers had tables of their own).
                const std::size_t others = machine_.cores - 1;
                const std::size_t workers = std::min(
                    walk_.processorBound ? others : std::max<std::size_t>(others - others / 4, 1),
                    machine_.maxWorkers);
                const bool deep = walk_.processorBound;
                return {workers, deep ? kDeepDepthPerWorker * workers : kSpreadDepth,
                        deep ? std::max<std::size_t>(workers, 1) : kSpreadBatch};
            }
            if (walk_.processorBound) {
                // Decoding: a worker on every core, the loading thread's included, since it only
                // waits for them, with a few files ready for each worker.
                const std::size_t workers = std::min(machine_.cores, machine_.maxWorkers);
                return {workers, kDeepDepthPerWorker * workers, std::max<std::size_t>(workers, 1)};
            }
            const std::size_t workers =
                std::min({spreadWorkers_, machine_.cores - 1, machine_.maxWorkers});
            return {workers, kSpreadDepth, kSpreadBatch};
        }
    }
    return {};
}

void CountPolicy::countedInPlace(const CountTime& took) {
    if (!took.measured) return;  // its wall time alone tells nothing of the device
    record(took);
    if (fixed_ || mode_ != CountMode::InPlace) return;
    ++inPlace_;
    if (took.deviceWait() >= kSlowCount) {
        enter(CountMode::Deep, "a count waited " + microseconds(took.deviceWait()) +
                                   " for the device (of " + microseconds(took.wall) + ")");
    } else if (const auto wait = recentDeviceWait(); wait && *wait >= kDeviceWait) {
        enter(CountMode::Deep,
              "the last counts waited " + microseconds(*wait) + " for the device as their median");
    } else if (spreadingPays_ && inPlace_ >= kMeasuredLoads &&
               recentProcessorMean() >= kWorthSpreading) {
        spreadWorkers_ = workersToKeepAhead(recentProcessorMean());
        enter(CountMode::Spread, "the last counts took " + microseconds(recentProcessorMean()) +
                                     " each on average, on " + counted(machine_.cores, "core"));
    }
}

void CountPolicy::countedAhead(const CountTime& took, bool used) {
    if (took.measured) record(took);
    if (fixed_) return;
    unusedInARow_ = used ? 0 : unusedInARow_ + 1;
    if (took.measured) fastInARow_ = took.deviceWait() < kDeviceWait ? fastInARow_ + 1 : 0;
    if (mode_ == CountMode::Spread && !walk_.processorBound) {
        const auto wait = recentDeviceWait();
        if (unusedInARow_ >= kUnusedEndsSpread) {
            spreadingPays_ = false;
            enter(CountMode::InPlace,
                  std::to_string(unusedInARow_) + " counts ahead in a row could not be used");
        } else if (wait && *wait >= kDeviceWait) {
            enter(CountMode::Deep, "the last counts waited " + microseconds(*wait) +
                                       " for the device as their median");
        }
    } else if (mode_ == CountMode::Deep && fastInARow_ >= kFastRunEndsDeep) {
        // The counts ahead were made by workers: what they cost there stands for the mean.
        spreadWorkers_ = workersToKeepAhead(recentProcessorMean());
        enter(spreadingPays_ ? CountMode::Spread : CountMode::InPlace,
              std::to_string(fastInARow_) + " counts ahead in a row waited less than " +
                  microseconds(kDeviceWait) +
                  " for the device (the last: " + microseconds(took.wall) + ", " +
                  microseconds(took.processor) + " of it on the processor)");
    }
}

void CountPolicy::ranOutOfDescriptors() {
    machine_.maxWorkers = shape().workers / 2;
    traceMode("the system refused to open a file for want of descriptors");
}

void CountPolicy::ranOutOfMemory() {
    machine_.maxWorkers = shape().workers / 2;
    traceMode("a count failed for want of memory");
}

void CountPolicy::enter(CountMode mode, const std::string& reason) {
    mode_ = mode;
    recorded_ = 0;
    inPlace_ = 0;
    fastInARow_ = 0;
    unusedInARow_ = 0;
    traceMode(reason);
}

void CountPolicy::traceMode(const std::string& reason) const {
    if (!trace_) return;
    const ReadAheadShape now = shape();
    trace_(std::string("counting ") + modeName(mode_) + " (" + counted(now.workers, "worker") +
           ", " + counted(now.depth, "file") + " ahead): " + reason);
}

void CountPolicy::record(const CountTime& took) {
    recentWaits_[recorded_ % kRecent] = took.deviceWait();
    recentProcessor_[recorded_ % kRecent] = took.processor;
    ++recorded_;
}

// The median, not the mean: a worker that the system left waiting for a core now and then makes
// a few counts of a warm walk look slow (the window's warm walks switched between spreading and
// counting deep hundreds of times with the mean).
std::optional<std::chrono::nanoseconds> CountPolicy::recentDeviceWait() const {
    if (recorded_ < kMeasuredLoads) return std::nullopt;
    std::array<std::chrono::nanoseconds, kRecent> sorted = recentWaits_;
    const std::size_t n = std::min(recorded_, kRecent);
    const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(sorted.begin(), middle, sorted.begin() + static_cast<std::ptrdiff_t>(n));
    return *middle;
}

std::chrono::nanoseconds CountPolicy::recentProcessorMean() const {
    const std::size_t n = std::min(recorded_, kRecent);
    if (n == 0) return {};
    return std::accumulate(recentProcessor_.begin(),
                           recentProcessor_.begin() + static_cast<std::ptrdiff_t>(n),
                           std::chrono::nanoseconds{}) /
           static_cast<long long>(n);
}

}  // namespace engine
