// What this process may use of the machine: its cores and its open files.
#pragma once

#include <cstddef>
#include <optional>

#include <QString>

namespace platform {

// The cores this process may run on (its affinity, as `taskset` sets it); at least 1.
std::size_t usableCores();

// How many more files this process may open now before the system refuses with "Too many open
// files": its limit less the descriptors open now. Large when the system cannot say.
std::size_t descriptorsLeft();

// Whether an errno value says that the process or the system has no descriptor left.
bool isOutOfDescriptors(int error);

// Under a limit of the address space (ulimit -v), makes the threads started from now on take
// smaller stacks (1 MiB, not the 8 MiB that ulimit -s gives each) and malloc keep fewer arenas
// (each reserves 64 MiB) and give large buffers back when freed: without, a count's few dozen
// threads reserve most of the limit before one file is read. Nothing without a limit. For a
// program's start, before its threads.
void fitThreadsToAddressLimit();

// How many counts at once a limit of the address space (ulimit -v) leaves room for, at 16 MiB
// each (a thread's stack, a page's buffers, libtiff's own): at least 1; none without a limit.
std::optional<std::size_t> countsTheAddressLimitAllows();

// What a program needs of the machine to start: descriptors it may still open, and room for a
// few threads (their stacks) and its own allocations.
struct StartNeeds {
    std::size_t descriptors = 0;
    std::size_t memoryBytes = 0;
    std::size_t threads = 0;
};

// Why this process, under its limits (ulimit -n, -v, -u), cannot have what it needs to start,
// as a sentence without its end ("only 9 more files may be open ..."); none when it can. Tries
// the memory and the threads for real, releasing them at once.
std::optional<QString> unmetStartNeeds(const StartNeeds& needs);

}  // namespace platform
