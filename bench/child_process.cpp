/*
 * Starts a program with posix_spawnp, waits for it with wait4 and turns its exit status and
 * resource usage into a Finished. A program that cannot be started throws nothing: status stays -1
 * and the processor time and memory stay 0, so a caller must check status before using the
 * figures.
 */
#include "child_process.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace bench {

namespace {

double seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

Finished runProgram(const std::vector<std::string>& argv, const std::string& input) {
    std::vector<char*> pointers;
    // The pointers borrow the strings of argv, which must hold at least the program's name; the
    // null after them ends the list, as exec requires.
    for (const std::string& argument : argv)
        pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    Finished finished;
    if (posix_spawnp(&child, pointers[0], &actions, nullptr, pointers.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        // A child ended by a signal has no exit status and gives -1, just like one that never
        // started.
        finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Linux reports ru_maxrss in KiB, so 51200 becomes 50 MiB.
        finished.peakMebibytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
        finished.processorSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    finished.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return finished;
}

unsigned usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the number is unknown.
    return cores > 0 ? cores : 1;
}

}  // namespace bench
