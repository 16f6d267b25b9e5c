#include "system/own_descriptors.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace platform {

namespace {

constexpr int kNotOpened = -2;
constexpr int kNoProc = -1;

std::atomic<int> folder{kNotOpened};

// In a child made by fork(), the folder held names the parent's descriptors: it opens its own.
void forgetInChild() {
    const int held = folder.exchange(kNotOpened);
    if (held >= 0) ::close(held);
}

}  // namespace

int ownDescriptorFolder() {
    const int held = folder.load(std::memory_order_acquire);
    if (held != kNotOpened) return held;
    const int opened = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) {
        if (errno != ENOENT) return kNoProc;  // tried again at the next call
        int expected = kNotOpened;
        folder.compare_exchange_strong(expected, kNoProc);
        return kNoProc;
    }
    int expected = kNotOpened;
    if (!folder.compare_exchange_strong(expected, opened, std::memory_order_acq_rel)) {
        ::close(opened);  // another thread's came first
        return expected;
    }
    static std::once_flag registered;
    std::call_once(registered, [] { ::pthread_atfork(nullptr, nullptr, forgetInChild); });
    return opened;
}

}  // namespace platform
