// The conversions a late-bound caller applies to the component's values.
#include "imaging/automation.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/throws_reason.h"

namespace {

using imaging::Variant;

// One type covers conversions and refusals, so the test body looks at expected to decide whether
// it compares a result or waits for an exception.
struct ToInt32Case {
    std::string name;
    Variant value;
    std::optional<std::int32_t> expected;  // nullopt: "Type mismatch"
};

// Text converts only as an optional minus and ASCII digits that fit 32 bits: "2147483647" passes
// and "2147483648" does not. An empty Variant gives 0, while an empty text is a mismatch. The
// smallest value is spelled -2147483647 - 1 because the literal 2147483648 does not fit an int
// before the minus applies.
const ToInt32Case kToInt32Cases[] = {
    {"Integer", std::int32_t{-12}, -12},
    {"Empty", Variant{}, 0},
    {"Decimal", QStringLiteral("42"), 42},
    {"Negative", QStringLiteral("-7"), -7},
    {"LeadingZeros", QStringLiteral("007"), 7},
    {"Largest", QStringLiteral("2147483647"), 2147483647},
    {"Smallest", QStringLiteral("-2147483648"), -2147483647 - 1},
    {"TooLarge", QStringLiteral("2147483648"), std::nullopt},
    {"TooSmall", QStringLiteral("-2147483649"), std::nullopt},
    {"ManyDigits", QStringLiteral("99999999999999999999999"), std::nullopt},
    {"EmptyText", QString(), std::nullopt},
    {"MinusAlone", QStringLiteral("-"), std::nullopt},
    {"Plus", QStringLiteral("+5"), std::nullopt},
    {"Spaces", QStringLiteral(" 5 "), std::nullopt},
    {"Fraction", QStringLiteral("1.5"), std::nullopt},
    {"Grouped", QStringLiteral("1,000"), std::nullopt},
    {"Word", QStringLiteral("pages"), std::nullopt},
    {"ArabicIndicDigit", QString(QChar(0x0663)), std::nullopt},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the row type's namespace;
// without it a failure dumps the row's raw bytes.
void PrintTo(const ToInt32Case& row, std::ostream* out) {
    *out << row.name;
}

class ToInt32Test : public ::testing::TestWithParam<ToInt32Case> {};

TEST_P(ToInt32Test, ConvertsOrMismatches) {
    const ToInt32Case& c = GetParam();
    if (c.expected) {
        EXPECT_EQ(imaging::toInt32(c.value), *c.expected);
    } else {
        EXPECT_THROW_REASON(imaging::toInt32(c.value), imaging::AutomationError, "Type mismatch");
    }
}

INSTANTIATE_TEST_SUITE_P(Values, ToInt32Test, ::testing::ValuesIn(kToInt32Cases),
                         [](const auto& row) { return row.param.name; });

// An empty Variant becomes empty text here, not "0", although toInt32 turns the same value into 0.
TEST(ToTextTest, WritesIntegersInDecimalAndNothingAsEmpty) {
    EXPECT_EQ(imaging::toText(QStringLiteral("/a/b.tif")), QStringLiteral("/a/b.tif"));
    EXPECT_EQ(imaging::toText(std::int32_t{-2147483647 - 1}), QStringLiteral("-2147483648"));
    EXPECT_EQ(imaging::toText(std::int32_t{305}), QStringLiteral("305"));
    EXPECT_EQ(imaging::toText(Variant{}), QString());
}

}  // namespace
