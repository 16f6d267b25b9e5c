#include "run/count_run.h"

namespace run {

// Placeholder until the count run lands.
void countRun(const CountRunControls&, const CountRunServices&) {}

}  // namespace run
