// A reader that has gone: the write fails with EPIPE and the program lives on. SIGPIPE is never
// ignored, which a program started later would inherit: it has a handler while the count lasts
// (a program started gets the default), and its earlier action after.
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "cli/stop_signals.h"
#include "reports/whole_write.h"

namespace {

// SIGPIPE's action now.
void (*pipeAction())(int) {
    struct sigaction action {};
    sigaction(SIGPIPE, nullptr, &action);
    return action.sa_handler;
}

TEST(ClosedPipeTest, AWriteToAClosedPipeFailsWithEpipeAndEndsNothing) {
    ASSERT_EQ(pipeAction(), SIG_DFL);
    {
        const cli::StopSignals stopSignals([](int) {});
        EXPECT_NE(pipeAction(), SIG_IGN) << "SIGPIPE is not ignored, which children inherit";
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        close(ends[0]);
        const char line[] = "row\n";
        EXPECT_EQ(cli::writeWhole(ends[1], line, sizeof line - 1), EPIPE);
        EXPECT_EQ(cli::writeWhole(ends[1], line, sizeof line - 1), EPIPE) << "and again";
        close(ends[1]);
    }
    EXPECT_EQ(pipeAction(), SIG_DFL) << "its earlier action back";
}

}  // namespace
