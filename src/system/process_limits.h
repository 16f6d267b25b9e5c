// What this process may use of the machine: its cores and its open files.
#pragma once

#include <cstddef>

namespace platform {

// The cores this process may run on (its affinity, as `taskset` sets it); at least 1.
std::size_t usableCores();

// How many more files this process may open now before the system refuses with "Too many open
// files": its limit less the descriptors open now. Large when the system cannot say.
std::size_t descriptorsLeft();

// Whether an errno value says that the process or the system has no descriptor left.
bool isOutOfDescriptors(int error);

}  // namespace platform
