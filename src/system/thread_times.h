// What the calling thread has used of the processor, and how often it waited, from the system.
#pragma once

#include <chrono>

namespace platform {

struct ThreadTimes {
    // The thread's own time on a processor, user and system.
    std::chrono::nanoseconds processor{};
    // How often the thread gave up its core to wait for something (a disk, a server, a lock),
    // as against being put aside for another thread, which does not count here.
    long waits = 0;
};

// The calling thread's times so far; zero when the system cannot say.
ThreadTimes threadTimes();

}  // namespace platform
