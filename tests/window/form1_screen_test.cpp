// The window on a real-sized screen: at its layout's place when it fits, moved just enough when
// a scale factor makes it too big for that place. The screen, the scale factor and the place
// expected come from the test's registration (tests/window/CMakeLists.txt).
#include "window/form1.h"

#include <ostream>

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QString>

#include <gtest/gtest.h>

#include "support/fixed_application_info.h"
#include "support/recording_message_box.h"
#include "support/scripted_component.h"
#include "support/scripted_shell.h"

// Readable failures: the point, not its bytes.
static void PrintTo(const QPoint& point, std::ostream* out) {
    *out << "(" << point.x() << ", " << point.y() << ")";
}

namespace {

TEST(Form1ScreenTest, WindowIsWhollyOnTheScreenAndAsNearItsPlaceAsThatAllows) {
    const QStringList expected =
        QString::fromLocal8Bit(qgetenv("ORVINTA_EXPECTED_POSITION")).split(QLatin1Char(','));
    ASSERT_EQ(expected.size(), 2) << "ORVINTA_EXPECTED_POSITION=x,y";

    window::Form1Seams seams;
    seams.messageBox = std::make_unique<testing_support::RecordingMessageBox>();
    seams.shell = std::make_unique<testing_support::ScriptedShell>();
    seams.imgAdmin = std::make_unique<testing_support::ScriptedComponent>();
    seams.application =
        std::make_unique<testing_support::FixedApplicationInfo>(QStringLiteral("/"));
    window::Form1 form(std::move(seams));
    form.show();

    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    SCOPED_TRACE(QStringLiteral("screen %1 x %2 logical pixels")
                     .arg(available.width())
                     .arg(available.height())
                     .toStdString());
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(expected[0].toInt(), expected[1].toInt()));
    EXPECT_TRUE(available.contains(form.frameGeometry()));
}

}  // namespace
