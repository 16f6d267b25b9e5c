// Decides, from what the loads of a walk measure, how its next files are counted: each at its
// load, many ahead because each waits on the device, or a few ahead on the other cores. One
// policy for the whole walk; the standard library only.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "engine/count_mode.h"
#include "engine/count_time.h"
#include "engine/read_ahead_shape.h"

namespace engine {

// What is known of a walk when it starts.
struct WalkShape {
    bool onNetworkOrFuse = false;  // every file waits on a server
    bool longWalk = false;         // long enough to be worth starting workers for fast files
    bool processorBound = false;   // each count decodes the images: the processor's work
    // The owner takes each count as a worker made it, with no look-up of its own at the load
    // (orvinta-count's rows): the loading thread then does little for each file.
    bool countsTakenAsMade = false;
};

// What the machine and the owner allow.
struct MachineShape {
    std::size_t cores = 1;       // that this process may run on
    std::size_t maxWorkers = 0;  // counts ahead at once at most (open files left, the owner's -j)
};

class CountPolicy {
public:
    // Workers spreading fast files at most.
    static constexpr std::size_t kMostSpreadWorkers = 8;

    // Told each change of mode, and the mode the walk starts in, with the reason and what was
    // measured: one line of text without its end.
    using Trace = std::function<void(const std::string& line)>;

    // fixedMode: this mode for the whole walk, whatever the loads measure (tests).
    CountPolicy(const WalkShape& walk, const MachineShape& machine,
                std::optional<CountMode> fixedMode = std::nullopt, Trace trace = {});

    CountMode mode() const { return mode_; }

    // How the read-ahead is to count in the mode chosen.
    ReadAheadShape shape() const;

    // A load counted its file itself, and it took this long. Here and below, a time that was
    // not measured beyond its wall time (took.measured) counts for nothing but the count.
    void countedInPlace(const CountTime& took);

    // A load found its file counted ahead, which took this long; used: whether the count still
    // held for the file (otherwise the load counts it again).
    void countedAhead(const CountTime& took, bool used);

    // The system refused to open a file for want of descriptors while workers held some: fewer
    // of them for the rest of the walk.
    void ranOutOfDescriptors();
    // A count failed for want of memory while workers counted beside it: fewer of them.
    void ranOutOfMemory();

private:
    void enter(CountMode mode, const std::string& reason);
    void traceMode(const std::string& reason) const;
    // Records a count's times among the recent ones.
    void record(const CountTime& took);
    // The median time that the recent counts waited for the device; none before enough counts.
    std::optional<std::chrono::nanoseconds> recentDeviceWait() const;
    std::chrono::nanoseconds recentProcessorMean() const;

    static constexpr std::size_t kRecent = 16;

    WalkShape walk_;
    MachineShape machine_;
    bool fixed_ = false;
    Trace trace_;
    CountMode mode_;
    bool spreadingPays_;  // false once spreading has not paid in this walk
    // Workers spreading fast files, from what the counts cost when spreading began.
    std::size_t spreadWorkers_ = kMostSpreadWorkers;
    std::array<std::chrono::nanoseconds, kRecent> recentWaits_{};
    std::array<std::chrono::nanoseconds, kRecent> recentProcessor_{};
    std::size_t recorded_ = 0;  // since the mode was entered
    std::size_t inPlace_ = 0;   // loads counted in place since the mode was entered
    std::size_t fastInARow_ = 0;
    std::size_t unusedInARow_ = 0;
};

// The cores that spreading fast files needs before it pays.
std::size_t coresToSpread(const WalkShape& walk);

}  // namespace engine
