// The threads of this process, as the system lists them, for the tests that check that no worker
// outlives its work.
#pragma once

#include <dirent.h>

#include <chrono>
#include <thread>

namespace testing_support {

// The threads of this process now; -1 when the system does not list them.
inline int tasksOfThisProcess() {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return -1;
    int count = 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(tasks);
    return count;
}

// Waits up to timeout for the threads of this process to be at most expected, and returns how
// many there are then: a thread that has been joined can still be listed for a moment while the
// system removes it.
inline int tasksOnceAtMost(int expected,
                           std::chrono::milliseconds timeout = std::chrono::seconds(1)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int count = tasksOfThisProcess();
    while (count > expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = tasksOfThisProcess();
    }
    return count;
}

}  // namespace testing_support
