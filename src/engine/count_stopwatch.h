// Times a count on the thread that makes it: its wall time, its processor time and whether it
// waited for the device.
#pragma once

#include <chrono>

#include "engine/count_time.h"
#include "system/thread_times.h"

namespace engine {

class CountStopwatch {
public:
    // measureThread: whether the thread's own times are asked for (two calls to the system);
    // without them the count has its wall time only.
    explicit CountStopwatch(bool measureThread = true);

    // The time since the stopwatch was made; on the same thread.
    CountTime elapsed() const;

private:
    std::chrono::steady_clock::time_point begin_;
    platform::ThreadTimes thread_;
    bool measured_;
};

}  // namespace engine
