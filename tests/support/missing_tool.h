// A test that needs a tool this machine lacks: skipped on a developer's machine, failed in
// continuous integration (ORVINTA_CI set, as .ci/run sets it), where scripts/install-deps has
// installed every tool the tests use, so that a check never goes missing unseen.
#pragma once

#include <cstdlib>

#include <gtest/gtest.h>

namespace testing_support {

inline bool inContinuousIntegration() {
    const char* ci = std::getenv("ORVINTA_CI");
    return ci && *ci && *ci != '0';
}

}  // namespace testing_support

// Ends the test for want of what `reason` names (a stream expression).
#define SKIP_WITHOUT_TOOL(reason)                                                   \
    do {                                                                            \
        if (testing_support::inContinuousIntegration()) {                           \
            GTEST_FAIL() << reason << " (every tool the tests use is there in CI)"; \
        } else {                                                                    \
            GTEST_SKIP() << reason;                                                 \
        }                                                                           \
    } while (0)
