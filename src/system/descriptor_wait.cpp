#include "system/descriptor_wait.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "system/process_limits.h"

namespace platform {
namespace {

// How long an open waits for a release before it takes the refusal as final: longer than a
// count of a file on a slow share takes, short enough not to look hung.
constexpr auto kPatience = std::chrono::seconds(3);

// The descriptors are the process's, so their releases are too.
struct Releases {
    std::atomic<std::uint64_t> count{0};
    std::atomic<int> waiting{0};
    std::mutex mutex;
    std::condition_variable released;
};

Releases& releases() {
    static Releases instance;
    return instance;
}

}  // namespace

int openWaitingForDescriptors(const std::function<int()>& open) {
    Releases& all = releases();
    for (;;) {
        // Counted before the try: a release between the try and the wait is not missed.
        const std::uint64_t before = all.count.load();
        const int descriptor = open();
        if (descriptor >= 0 || !isOutOfDescriptors(errno)) return descriptor;
        const int refusal = errno;
        std::unique_lock lock(all.mutex);
        ++all.waiting;
        const bool any =
            all.released.wait_for(lock, kPatience, [&] { return all.count.load() != before; });
        --all.waiting;
        if (!any) {
            errno = refusal;
            return -1;
        }
    }
}

void descriptorReleased() {
    Releases& all = releases();
    ++all.count;
    if (all.waiting.load() > 0) {
        const std::lock_guard lock(all.mutex);
        all.released.notify_all();
    }
}

}  // namespace platform
