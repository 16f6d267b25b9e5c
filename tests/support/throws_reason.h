// EXPECT_THROW_REASON(statement, ErrorType, reason): expects statement to throw ErrorType, a
// platform::Error or a kind of it, whose reason() is reason; when it does not, the failure says
// what it threw instead or that it threw nothing. After fmt's EXPECT_THROW_MSG, for the reason
// that the program shows rather than what().
#pragma once

#include <exception>
#include <utility>

#include <QString>

#include <gtest/gtest.h>

namespace testing_support {

template <typename ErrorType, typename Call>
::testing::AssertionResult throwsReason(Call&& call, const char* statement, const char* errorType,
                                        const QString& reason) {
    try {
        std::forward<Call>(call)();
    } catch (const ErrorType& error) {
        if (error.reason() == reason) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << statement << " throws " << errorType << " with another reason.\n"
               << "Expected: " << reason.toStdString() << "\n"
               << "  Actual: " << error.reason().toStdString();
    } catch (const std::exception& other) {
        return ::testing::AssertionFailure() << "Expected: " << statement << " throws " << errorType
                                             << ".\n  Actual: it throws " << other.what();
    }
    return ::testing::AssertionFailure() << "Expected: " << statement << " throws " << errorType
                                         << ".\n  Actual: it throws nothing.";
}

}  // namespace testing_support

#define EXPECT_THROW_REASON(statement, ErrorType, reason)                                          \
    GTEST_AMBIGUOUS_ELSE_BLOCKER_                                                                  \
    if (const ::testing::AssertionResult orvinta_thrown =                                          \
            ::testing_support::throwsReason<ErrorType>([&] { statement; }, #statement, #ErrorType, \
                                                       reason))                                    \
        ;                                                                                          \
    else                                                                                           \
        GTEST_NONFATAL_FAILURE_(orvinta_thrown.failure_message())
