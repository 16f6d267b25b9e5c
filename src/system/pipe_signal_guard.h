// Writes to a pipe whose reader has gone, without SIGPIPE ending the program and without
// ignoring SIGPIPE for the whole process (which every program it starts would inherit): while a
// guard lives, SIGPIPE is blocked in its thread alone, and a SIGPIPE that a write raised meanwhile
// is taken away before the guard ends. The write itself then fails with EPIPE.
#pragma once

#include <signal.h>

namespace platform {

class PipeSignalGuard {
public:
    PipeSignalGuard();
    ~PipeSignalGuard();
    PipeSignalGuard(const PipeSignalGuard&) = delete;
    PipeSignalGuard& operator=(const PipeSignalGuard&) = delete;

private:
    sigset_t previous_;
    bool pendingBefore_ = false;  // one was pending for this thread already: it stays
};

}  // namespace platform
