/*
 * Spawns a child process with its output discarded, waits for it, and turns what the kernel
 * reports into exit status, elapsed time and peak memory.
 */
#include "program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

namespace bench {

Finished runProgram(const std::vector<std::string>& argv) {
    // These pointers borrow argv's strings, and the closing null marks the end of the list for the
    // spawn call.
    std::vector<char*> pointers;
    for (const std::string& argument : argv)
        pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    Finished finished;
    // A failed start skips this block, so status stays -1 and the peak 0.
    if (posix_spawnp(&child, pointers[0], &actions, nullptr, pointers.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        // A child killed by a signal also gives -1.
        finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Linux reports ru_maxrss in KiB, so 204800 becomes 200 MiB.
        finished.peakMebibytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    finished.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return finished;
}

}  // namespace bench
