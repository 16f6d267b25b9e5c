#include "engine/count_stopwatch.h"

namespace engine {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::nanoseconds kTooShortToHaveWaited = 50us;

}  // namespace

CountStopwatch::CountStopwatch(bool measureThread)
    : begin_(std::chrono::steady_clock::now()),
      thread_(measureThread ? platform::threadTimes() : platform::ThreadTimes{}),
      measured_(measureThread) {}

CountTime CountStopwatch::elapsed() const {
    const std::chrono::nanoseconds wall = std::chrono::steady_clock::now() - begin_;
    if (!measured_) return {wall, wall, false, false};
    // Too short to have waited for the device as long as the policy looks at (100 us): its wall
    // time stands for its processor time, and the thread's times are not asked again, which
    // costs a fast count 1-1.5 us here.
    if (wall < kTooShortToHaveWaited) return {wall, wall, false};
    const platform::ThreadTimes now = platform::threadTimes();
    return {wall, now.processor - thread_.processor, now.waits > thread_.waits};
}

}  // namespace engine
