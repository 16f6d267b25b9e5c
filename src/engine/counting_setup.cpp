#include "engine/counting_setup.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <new>
#include <utility>

#include "engine/count_stopwatch.h"
#include "system/error.h"
#include "system/file_system_kind.h"
#include "system/process_limits.h"
#include "system/thread_descriptors.h"

namespace engine {

namespace {

// Descriptors left for the program itself while workers hold theirs: the load's own count, the
// error log's line, the command line's folder listings, the window system's connection.
constexpr std::size_t kDescriptorsForTheProgram = 8;

std::int64_t systemNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

WalkCounterOptions withCountDefaults(WalkCounterOptions options) {
    if (!options.systemNs) options.systemNs = systemNow;
    if (!options.onNetworkOrFuse) {
        options.onNetworkOrFuse = [](const platform::Folder& folder) {
            return platform::isOnNetworkOrFuse(folder);
        };
    }
    if (!options.count) {
        // The settings are captured by value, so later changes to options do not reach this count.
        // systemNs must already be filled in here.
        options.count = [check = options.check, detail = options.detail,
                         limits = options.decodeLimits, now = options.systemNs,
                         opener = options.opener](const WalkFile& file) {
            // Read before the count, because stillHolds compares the file's last change with this
            // time: a later reading could let a fresh change pass as settled.
            const std::int64_t began = now();
            return CountedFile{
                imaging::countPagesIn(*file.folder, file.name, check, limits, opener, detail),
                began,
                {}};
        };
    }
    return options;
}

MachineShape machineFor(std::size_t maxCounts) {
    // With maxCounts 4 and 20 descriptors left, the limits are 3 and 12, so 3 workers; with 8 or
    // fewer left there are none.
    std::size_t workers = maxCounts == 0 ? SIZE_MAX : maxCounts - 1;
    const std::size_t left = platform::descriptorsLeft();
    workers = std::min(workers, left > kDescriptorsForTheProgram ? left - kDescriptorsForTheProgram
                                                                 : std::size_t{0});
    return {platform::usableCores(), workers};
}

// options.count of file on the calling thread: a worker with a descriptor table of its own counts
// in its own copy of the file's folder.
CountedFile countHere(const WalkCounterOptions& options, const WalkFile& file) {
    if (!platform::hasOwnDescriptorTable() || !file.folder) return options.count(file);
    int error = 0;
    const std::shared_ptr<const platform::Folder>& here = platform::folderHere(file.folder, error);
    if (!here) {
        return {imaging::PageCount::failed(platform::systemReason(error), {}, error), 0, {}};
    }
    return options.count(WalkFile{here, file.name});
}

std::function<void()> workerStart(const WalkCounterOptions& options) {
    if (!options.workerTables) return {};
    return [] { platform::useOwnDescriptorTable(); };
}

CountedFile timedCount(const WalkCounterOptions& options, const WalkFile& file,
                       bool measureThread) {
    const CountStopwatch watch(measureThread);
    CountedFile counted = [&] {
        try {
            return countHere(options, file);
        } catch (const std::bad_alloc&) {
            // The file is no worse for it: it is counted again with less beside it.
            return CountedFile{imaging::PageCount::failed(platform::notEnoughMemory()), 0, {}};
        }
    }();
    counted.took = watch.elapsed();
    return counted;
}

CountedFile countNow(const WalkFile& file, imaging::Check check) {
    return {imaging::countPagesIn(*file.folder, file.name, check), systemNow(), {}};
}

}  // namespace engine
