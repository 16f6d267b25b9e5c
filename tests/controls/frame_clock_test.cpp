// The frame clock: properties change at once, the widgets follow at the next frame or on flush.
#include "controls/frame_clock.h"

#include <chrono>
#include <cstdint>
#include <memory>

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/label.h"
#include "controls/twips.h"

namespace {

using namespace std::chrono_literals;

// The width of 1500 twips is 100 pixels at 15 twips to the pixel, which the first test expects
// before its flush.
constexpr platform::TwipsRect kRect{0, 0, 1500, 300};

TEST(FrameClockTest, ChangeIsStoredAtOnceAndDrawnOnFlush) {
    platform::FrameClock clock(1h);  // no frame comes during the test
    platform::Label label(nullptr, QStringLiteral("lbl"), kRect, clock, QStringLiteral("old"));
    label.setCaption(QStringLiteral("new"));
    label.setWidth(2415.0f);
    // Runs the pending events to show that, with the frame an hour away, the event loop alone does
    // not bring the change to the widget.
    QCoreApplication::processEvents();

    EXPECT_EQ(label.caption(), QStringLiteral("new"));
    EXPECT_EQ(label.width(), 2415.0f);
    EXPECT_EQ(label.label()->text(), QStringLiteral("old"));
    EXPECT_EQ(label.widget()->width(), 100);

    clock.flush();
    EXPECT_EQ(label.label()->text(), QStringLiteral("new"));
    // 2415 / 15 = 161.
    EXPECT_EQ(label.widget()->width(), 161);
}

TEST(FrameClockTest, CaptionSetInPartsReadsAndDrawsAsTheirText) {
    platform::FrameClock clock(1h);
    platform::Label label(nullptr, QStringLiteral("lbl"), kRect, clock, QStringLiteral("old"));
    // Text and number are passed apart; the read below must join them before any frame, leaving
    // the widget as it was.
    label.setCaption(QStringLiteral(" Pages: "), std::int64_t{40000});
    EXPECT_EQ(label.label()->text(), QStringLiteral("old"));
    EXPECT_EQ(label.caption(), QStringLiteral(" Pages: 40000"));
    label.setCaption(QString(), -7, QStringLiteral("%"));  // set again after a read
    clock.flush();
    EXPECT_EQ(label.label()->text(), QStringLiteral("-7%"));
    label.setCaption(QStringLiteral(" Counting pages in: "), QStringLiteral("/a/b.tif"));
    EXPECT_EQ(label.caption(), QStringLiteral(" Counting pages in: /a/b.tif"));
    // A whole caption must replace the parts still waiting from the call above, or the flush would
    // draw the path.
    label.setCaption(QStringLiteral("whole"));
    clock.flush();
    EXPECT_EQ(label.caption(), QStringLiteral("whole"));
    EXPECT_EQ(label.label()->text(), QStringLiteral("whole"));
}

TEST(FrameClockTest, ChangeIsDrawnAtTheNextFrame) {
    platform::FrameClock clock(1ms);
    platform::Label label(nullptr, QStringLiteral("lbl"), kRect, clock, QStringLiteral("old"));
    label.setCaption(QStringLiteral("new"));
    // No events have run since the change, so the old text holds even if the millisecond has
    // passed.
    EXPECT_EQ(label.label()->text(), QStringLiteral("old"));
    // The wait runs the event loop, so the frame can come without a flush; 5000 ms is only the
    // limit.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return label.label()->text() == QStringLiteral("new"); }, 5000));
}

TEST(FrameClockTest, DestroyedControlIsNoLongerScheduled) {
    platform::FrameClock clock(1h);
    // Held by pointer so that it can be destroyed before the clock, its change still waiting.
    auto gone = std::make_unique<platform::Label>(nullptr, QStringLiteral("gone"), kRect, clock);
    platform::Label kept(nullptr, QStringLiteral("kept"), kRect, clock);
    gone->setCaption(QStringLiteral("a"));
    kept.setCaption(QStringLiteral("b"));
    gone.reset();
    clock.flush();  // must not reach the destroyed label
    EXPECT_EQ(kept.label()->text(), QStringLiteral("b"));
}

TEST(TwipsTest, NearestWholePixel) {
    struct Case {
        double twips;
        int pixels;
    };
    // 22 / 15 is about 1.47 and gives 1; 22.5 / 15 is exactly 1.5 and goes up to 2.
    for (const Case& c : {Case{0, 0}, Case{15, 1}, Case{22, 1}, Case{22.5, 2}, Case{2415, 161}})
        EXPECT_EQ(platform::twipsToPixels(c.twips), c.pixels) << c.twips;
}

}  // namespace
