// A reader that has gone: the write fails with EPIPE and the program lives on, with SIGPIPE left
// at its default for the programs it might start; a SIGPIPE of a write is never left pending.
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "cli/stop_signals.h"
#include "cli/whole_write.h"

namespace {

bool pipeSignalIsDefault() {
    struct sigaction action {};
    return sigaction(SIGPIPE, nullptr, &action) == 0 && action.sa_handler == SIG_DFL;
}

bool pipeSignalPending() {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

TEST(ClosedPipeTest, AWriteToAClosedPipeFailsWithEpipeAndEndsNothing) {
    ASSERT_TRUE(pipeSignalIsDefault());
    const cli::StopSignals stopSignals([](int) {});
    EXPECT_TRUE(pipeSignalIsDefault()) << "SIGPIPE is not ignored for the whole process";
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const char line[] = "row\n";
    EXPECT_EQ(cli::writeWhole(ends[1], line, sizeof line - 1), EPIPE);
    EXPECT_EQ(cli::writeWhole(ends[1], line, sizeof line - 1), EPIPE) << "and again";
    EXPECT_FALSE(pipeSignalPending());
    sigset_t mask;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &mask), 0);
    EXPECT_EQ(sigismember(&mask, SIGPIPE), 0) << "the thread's mask is as it was";
    close(ends[1]);
}

}  // namespace
