#include "cli/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <utility>

namespace cli {

namespace {

sigset_t stopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

struct StopSignals::Waiter {
    std::function<void(int)> onStop;
    std::atomic<bool> ending{false};
    std::thread thread;

    void run() {
        const sigset_t set = stopSet();
        bool stopped = false;
        for (;;) {
            int received = 0;
            if (sigwait(&set, &received) != 0) continue;
            if (ending) return;
            if (stopped) _exit(128 + received);
            stopped = true;
            onStop(received);
        }
    }
};

StopSignals::StopSignals(std::function<void(int signal)> onStop)
    : waiter_(std::make_unique<Waiter>()) {
    const sigset_t set = stopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    waiter_->onStop = std::move(onStop);
    waiter_->thread = std::thread([waiter = waiter_.get()] { waiter->run(); });
}

StopSignals::~StopSignals() {
    // The thread wakes for a signal sent to it alone, sees that it is to end and returns.
    waiter_->ending = true;
    pthread_kill(waiter_->thread.native_handle(), SIGTERM);
    waiter_->thread.join();
    const sigset_t set = stopSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace cli
