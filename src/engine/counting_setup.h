// What the window's walk counter and orvinta-count's counter in order share: the count of one
// file, timed on the thread that makes it, and the workers the machine allows.
#pragma once

#include <cstddef>
#include <functional>

#include "engine/count_policy.h"
#include "engine/walk_counter.h"

namespace engine {

// Walks shorter than this count their fast files in place: starting the workers costs about as
// much as counting a few dozen files.
inline constexpr std::size_t kLongWalk = 1024;

// options with the real count and clock where they are left empty.
WalkCounterOptions withCountDefaults(WalkCounterOptions options);

// The workers a walk may have: one count at once fewer than maxCounts allows (the loading
// thread counts too; 0: no limit), and no more than the open files left allow.
MachineShape machineFor(std::size_t maxCounts);

// What a worker thread does before it counts: takes a descriptor table of its own when
// options.workerTables asks for one and the kernel gives it.
std::function<void()> workerStart(const WalkCounterOptions& options);

// The count of file by options.count, with its times; in a worker with a descriptor table of its
// own, in its copy of the file's folder; with its wall time only unless measureThread. A count
// that the memory left cannot hold fails "not enough memory".
CountedFile timedCount(const WalkCounterOptions& options, const WalkFile& file,
                       bool measureThread = true);

}  // namespace engine
