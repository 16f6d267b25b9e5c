// The process that the shell waits for, kept apart from the count: a count on a share whose
// server stops answering has threads that the kernel keeps waiting, which no signal ends and
// which keep their process from ending; the keeper ends anyway, a few seconds after SIGINT or
// SIGTERM, and leaves them to the kernel.
#pragma once

#include <chrono>

namespace cli {

// Forks: returns in the child, which counts (and ends if the keeper does), or here when no child
// can be made. The keeper never returns: it passes SIGINT and SIGTERM on to the child (unless a
// terminal sent them to both) and ends with the child's status, or, when the child has not ended
// grace after the first of them, says so (unless quiet) and ends with 128 + its number. Call it
// before any thread is started.
void countInAChildProcess(std::chrono::milliseconds grace, bool quiet);

}  // namespace cli
