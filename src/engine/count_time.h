// How long one count took, and what it spent the time on.
#pragma once

#include <algorithm>
#include <chrono>

namespace engine {

struct CountTime {
    std::chrono::nanoseconds wall{};
    // The counting thread's own time on a processor (for a count too short to have waited for
    // the device, its wall time).
    std::chrono::nanoseconds processor{};
    // Whether the thread gave up its core to wait during the count (for a disk, a server),
    // rather than only being put aside while other threads had the cores.
    bool waited = false;
    // Whether processor and waited were measured: a count timed by its wall time alone says
    // nothing of what it spent the time on, and is passed over where that matters.
    bool measured = true;

    // The time the count waited for the device. A count that never gave up its core was slow
    // for want of a core, or was the processor's work: it waited for no device, however long
    // it took.
    std::chrono::nanoseconds deviceWait() const {
        if (!waited) return {};
        return std::max(wall - processor, std::chrono::nanoseconds{});
    }
};

}  // namespace engine
