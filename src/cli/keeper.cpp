/*
 * Forks the process and leaves the parent as a keeper that waits on signals. The three signals it
 * cares about are blocked and taken one by one in a loop, so no handler runs. Each wake first
 * checks whether the child has ended, then passes on a stop signal or, once the deadline set by
 * the first one is past, gives up.
 */
#include "cli/keeper.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "reports/whole_write.h"

namespace cli {

namespace {

// Ends the keeper as the child ended: with its status, or by its signal.
[[noreturn]] void endAs(int status) {
    if (WIFEXITED(status)) std::_Exit(WEXITSTATUS(status));
    const int signal = WTERMSIG(status);
    // The signal may be ignored or blocked here, and raise would then not end the process.
    std::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    sigprocmask(SIG_UNBLOCK, &one, nullptr);
    std::raise(signal);
    std::_Exit(128 + signal);
}

// The time left, never negative: from 5.9 s to 8.2 s is 3 s less 0.7 s, carried to 2 s and
// 300,000,000 ns.
timespec until(const timespec& deadline) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
    if (left.tv_nsec < 0) {
        left.tv_nsec += 1'000'000'000;
        --left.tv_sec;
    }
    if (left.tv_sec < 0) left = {0, 0};
    return left;
}

}  // namespace

void countInAChildProcess(std::chrono::milliseconds grace, bool quiet) {
    sigset_t waited;
    sigemptyset(&waited);
    sigaddset(&waited, SIGINT);
    sigaddset(&waited, SIGTERM);
    sigaddset(&waited, SIGCHLD);
    sigset_t before;
    // Blocked before the fork, so that a signal arriving before the first wait stays pending.
    sigprocmask(SIG_BLOCK, &waited, &before);
    const pid_t keeper = getpid();
    const pid_t child = fork();
    // Also taken when fork fails (-1): the caller then counts in this process.
    if (child <= 0) {
        // The child ends with its keeper, so that no count goes on unseen after a kill -9.
        if (child == 0 && (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != keeper))
            std::_Exit(128 + SIGKILL);
        sigprocmask(SIG_SETMASK, &before, nullptr);
        return;
    }
    int stop = 0;
    timespec deadline{};
    for (;;) {
        siginfo_t info{};
        int got = 0;
        if (stop == 0) {
            got = sigwaitinfo(&waited, &info);
        } else {
            const timespec left = until(deadline);
            got = sigtimedwait(&waited, &info, &left);
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) endAs(status);
        if (got == SIGINT || got == SIGTERM) {
            // A terminal's Ctrl+C reaches the whole foreground group, the child too; a kill
            // reaches the keeper alone.
            if (info.si_code != SI_KERNEL) kill(child, got);
            // Later signals are passed on but do not move the deadline.
            if (stop == 0) {
                stop = got;
                clock_gettime(CLOCK_MONOTONIC, &deadline);
                const auto ns = std::chrono::nanoseconds(grace).count() + deadline.tv_nsec;
                deadline.tv_sec += static_cast<time_t>(ns / 1'000'000'000);
                deadline.tv_nsec = static_cast<long>(ns % 1'000'000'000);
            }
        } else if (got < 0 && errno == EAGAIN && stop != 0) {
            if (!quiet) {
                constexpr char kLine[] =
                    "orvinta-count: the count did not end: a file system does not answer, and "
                    "the calls waiting on it are left to the kernel\n";
                writeWhole(STDERR_FILENO, kLine, sizeof kLine - 1);
            }
            // 130 after SIGINT, 143 after SIGTERM.
            std::_Exit(128 + stop);
        }
    }
}

}  // namespace cli
