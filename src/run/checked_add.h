// Addition of the run's counters that fails instead of wrapping around.
#pragma once

#include <concepts>
#include <limits>

#include "system/error.h"

namespace run {

// Returns a + b; throws platform::Error ("Overflow") when the sum does not fit in T.
template <std::signed_integral T>
T checkedAdd(T a, T b) {
    // Checked before adding: a signed sum that overflows is undefined behaviour.
    if (b > 0 ? a > std::numeric_limits<T>::max() - b : a < std::numeric_limits<T>::min() - b)
        throw platform::Error(QStringLiteral("Overflow"));
    return static_cast<T>(a + b);
}

}  // namespace run
