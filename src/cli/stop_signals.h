// SIGINT and SIGTERM for a program that runs threads and is no event loop: both are taken by one
// thread of their own with sigwait, so nothing is done inside a signal handler, and the program
// is told in an ordinary thread that it should stop.
#pragma once

#include <functional>
#include <memory>

namespace cli {

class StopSignals {
public:
    // Blocks SIGINT and SIGTERM in the calling thread, and so in every thread it starts from now
    // on (make this before any other thread), and starts the thread that waits for them. The first
    // one calls onStop with its number, in that thread; a second one (not within 200 ms of the
    // first, nor the keeper's passing on of a kill that came here already) ends the program at
    // once with the status 128 + its number, for a stop that takes too long. SIGPIPE gets a handler
    // that does nothing, so that a write to a closed pipe fails with EPIPE instead of ending the
    // program; unlike an ignored SIGPIPE, a handler is not passed on to a program started later.
    explicit StopSignals(std::function<void(int signal)> onStop);
    // Ends the waiting thread, unblocks the two signals in the calling thread and gives SIGPIPE
    // back its earlier action.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct Waiter;
    std::unique_ptr<Waiter> waiter_;
};

}  // namespace cli
