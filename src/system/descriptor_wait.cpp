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

// An open interrupted by a signal (one on a share, under FUSE or NFS) is made again: the file is
// not at fault. A bound, for a signal that comes again and again.
int openAgainWhenInterrupted(const std::function<int()>& open) {
    constexpr int kRetries = 100;
    int descriptor = open();
    for (int retry = 0; descriptor < 0 && errno == EINTR && retry < kRetries; ++retry)
        descriptor = open();
    return descriptor;
}

}  // namespace

int openWaitingForDescriptors(const std::function<int()>& open) {
    const int descriptor = openAgainWhenInterrupted(open);
    if (descriptor >= 0 || !isOutOfDescriptors(errno)) return descriptor;
    Releases& all = releases();
    // Every release is counted from now on, and the open is tried again before the first wait:
    // a release that came before it was not counted came before that try, which then finds its
    // descriptor free. So a close costs the threads that wait for none only a look at waiting.
    ++all.waiting;
    int result = -1;
    for (;;) {
        const std::uint64_t before = all.count.load();
        result = openAgainWhenInterrupted(open);
        if (result >= 0 || !isOutOfDescriptors(errno)) break;
        const int refusal = errno;
        std::unique_lock lock(all.mutex);
        if (!all.released.wait_for(lock, kPatience, [&] { return all.count.load() != before; })) {
            errno = refusal;
            break;
        }
    }
    const int error = errno;
    --all.waiting;
    errno = error;
    return result;
}

void descriptorReleased() {
    Releases& all = releases();
    if (all.waiting.load() == 0) return;
    {
        const std::lock_guard lock(all.mutex);
        ++all.count;
    }
    all.released.notify_all();
}

}  // namespace platform
