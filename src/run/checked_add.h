// Addition of the run's counters that fails instead of wrapping around.
#pragma once

#include <concepts>

#include "platform/error.h"

namespace run {

// Returns a + b; throws platform::Error ("Overflow") when the sum does not fit in T.
template <std::signed_integral T>
T checkedAdd(T a, T b) {
    T sum;
    if (__builtin_add_overflow(a, b, &sum)) throw platform::Error(QStringLiteral("Overflow"));
    return sum;
}

}  // namespace run
