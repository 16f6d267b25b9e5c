/*
 * Blocks SIGPIPE in the constructing thread and, on destruction, takes away one that arrived
 * meanwhile before putting the old mask back, so a guard must end in the thread that made it.
 */
#include "system/pipe_signal_guard.h"

#include <pthread.h>
#include <time.h>

#include <cerrno>

namespace platform {

namespace {

sigset_t pipeSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

bool pipeSignalPending() {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

}  // namespace

PipeSignalGuard::PipeSignalGuard() {
    const sigset_t set = pipeSet();
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
    pendingBefore_ = pipeSignalPending();
}

PipeSignalGuard::~PipeSignalGuard() {
    if (!pendingBefore_ && pipeSignalPending()) {
        // A write in this thread raised it, for this thread: take it, without waiting.
        const sigset_t set = pipeSet();
        const timespec none{0, 0};
        while (sigtimedwait(&set, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    // Comes last: unblocking while the signal is still pending would deliver it.
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace platform
