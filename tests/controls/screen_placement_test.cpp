// A window's place on a screen that may be too small for it.
#include "controls/screen_placement.h"

#include <ostream>
#include <string>

#include <QPoint>
#include <QRect>

#include <gtest/gtest.h>

// Readable failures: the point, not its bytes.
static void PrintTo(const QPoint& point, std::ostream* out) {
    *out << "(" << point.x() << ", " << point.y() << ")";
}

namespace {

struct Case {
    std::string name;
    QRect window;
    QRect available;
    QPoint expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// Rectangles are x, y, width, height. A window past the far edge moves to that edge less its size:
// 360 - 241 = 119 below the bottom, 512 - 482 = 30 at scale two. For a window larger than the
// screen this falls before the near edge, as in 400 - 482 = -82, and the near edge wins, giving 0.
const Case kCases[] = {
    {"FitsAndKeepsItsPlace", {75, 155, 482, 241}, {0, 0, 1024, 768}, {75, 155}},
    {"TouchingTheEdgesStillFits", {0, 0, 1024, 768}, {0, 0, 1024, 768}, {0, 0}},
    {"BelowTheBottomMovesUpJustEnough", {75, 155, 482, 241}, {0, 0, 1024, 360}, {75, 119}},
    // QT_SCALE_FACTOR=2 on a 1024 x 768 screen: 512 x 384 logical pixels.
    {"AtScaleTwoMovesUpAndLeft", {75, 155, 482, 241}, {0, 0, 512, 384}, {30, 143}},
    {"PastTheRightMovesLeftJustEnough", {600, 100, 482, 241}, {0, 0, 1024, 768}, {542, 100}},
    {"AboveAPanelMovesDown", {75, 10, 482, 241}, {0, 32, 1024, 736}, {75, 32}},
    {"LeftOfASecondScreenMovesRight", {75, 155, 482, 241}, {1024, 0, 800, 600}, {1024, 155}},
    {"LargerThanTheScreenKeepsTheTopLeftOnIt", {75, 155, 482, 241}, {0, 0, 400, 200}, {0, 0}},
};

class PlaceWithinTest : public ::testing::TestWithParam<Case> {};

TEST_P(PlaceWithinTest, MovesOnlyWhatWouldBeOffTheScreen) {
    const Case& c = GetParam();
    EXPECT_EQ(platform::placeWithin(c.window, c.available), c.expected);
}

// The case's name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Screens, PlaceWithinTest, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return test.param.name; });

}  // namespace
