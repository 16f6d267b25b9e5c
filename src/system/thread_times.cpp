#include "system/thread_times.h"

#include <sys/resource.h>
#include <sys/time.h>

namespace platform {

namespace {

std::chrono::nanoseconds nanoseconds(const timeval& time) {
    return std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec);
}

}  // namespace

ThreadTimes threadTimes() {
#ifdef RUSAGE_THREAD
    // One call gives both the time and the voluntary switches, so a count pays for one look.
    rusage usage{};
    if (::getrusage(RUSAGE_THREAD, &usage) == 0)
        return {nanoseconds(usage.ru_utime) + nanoseconds(usage.ru_stime), usage.ru_nvcsw};
#endif
    return {};
}

}  // namespace platform
