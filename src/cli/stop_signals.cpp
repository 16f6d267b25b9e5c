#include "cli/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

namespace cli {

namespace {

// A write to a pipe whose reader has gone then fails with EPIPE, which the writer handles.
void onPipeSignal(int) {}

sigset_t stopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

// Signals this close after the first are the same stop, sent twice.
constexpr auto kSameStop = std::chrono::milliseconds(200);

struct StopSignals::Waiter {
    std::function<void(int)> onStop;
    struct sigaction pipeBefore {};
    std::atomic<bool> ending{false};
    std::thread thread;

    void run() {
        const sigset_t set = stopSet();
        bool stopped = false;
        std::chrono::steady_clock::time_point stoppedAt;
        for (;;) {
            siginfo_t info{};
            const int received = sigwaitinfo(&set, &info);
            if (received < 0) continue;
            if (ending) return;
            // The keeper passes on a kill sent to the whole group, which may have come here
            // already or come just after (timeout(1) kills the program, then its group): one
            // stop, not a second.
            if (stopped && ((info.si_code == SI_USER && info.si_pid == getppid()) ||
                            std::chrono::steady_clock::now() - stoppedAt < kSameStop))
                continue;
            if (stopped) _exit(128 + received);
            stopped = true;
            stoppedAt = std::chrono::steady_clock::now();
            onStop(received);
        }
    }
};

StopSignals::StopSignals(std::function<void(int signal)> onStop)
    : waiter_(std::make_unique<Waiter>()) {
    struct sigaction pipe {};
    pipe.sa_handler = onPipeSignal;
    pipe.sa_flags = SA_RESTART;
    sigemptyset(&pipe.sa_mask);
    sigaction(SIGPIPE, &pipe, &waiter_->pipeBefore);
    const sigset_t set = stopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    waiter_->onStop = std::move(onStop);
    try {
        waiter_->thread = std::thread([waiter = waiter_.get()] { waiter->run(); });
    } catch (const std::exception&) {
        // No thread to be had (nor memory for one): the signals end the program as they do by
        // default.
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
}

StopSignals::~StopSignals() {
    // The thread wakes for a signal sent to it alone, sees that it is to end and returns.
    if (!waiter_->thread.joinable()) return;
    waiter_->ending = true;
    pthread_kill(waiter_->thread.native_handle(), SIGTERM);
    waiter_->thread.join();
    const sigset_t set = stopSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    sigaction(SIGPIPE, &waiter_->pipeBefore, nullptr);
}

}  // namespace cli
