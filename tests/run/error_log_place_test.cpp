// Where the error log goes: beside a program run from its build tree or a copied folder, per
// user for an installed one, and the closing report names the file that was written.
#include <stdexcept>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "run/recovery.h"
#include "support/recording_message_box.h"
#include "support/scripted_component.h"
#include "system/application_info.h"

namespace {

using platform::ErrorLogPlace;
using platform::RunningApplication;

// The test main gives every test program a private home, with XDG_STATE_HOME in it; each test
// here sets its own and puts the old one back.
class ErrorLogPlaceTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on with a temporary
    // folder that could not be made.
    void SetUp() override { ASSERT_TRUE(state_.isValid()); }
    void TearDown() override { qputenv("XDG_STATE_HOME", savedStateHome_); }

    QTemporaryDir state_;
    // Read while the fixture is built, before a test body can change the variable. GoogleTest
    // builds a new fixture for each test.
    const QByteArray savedStateHome_ = qgetenv("XDG_STATE_HOME");
};

TEST_F(ErrorLogPlaceTest, ThisBuildKeepsTheLogBesideTheProgram) {
    EXPECT_EQ(platform::builtErrorLogPlace(), ErrorLogPlace::BesideProgram);
    qputenv("XDG_STATE_HOME", QFile::encodeName(state_.path()));
    const RunningApplication fromBuildTree(ErrorLogPlace::BesideProgram);
    EXPECT_EQ(fromBuildTree.errorLogFolder(),
              QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
    // Looked at only after errorLogFolder() has been called, since in per-user mode the folder
    // exists by then.
    EXPECT_EQ(QDir(state_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList())
        << "no per-user folder is made";
}

TEST_F(ErrorLogPlaceTest, AnInstalledProgramKeepsItInTheUsersStateFolder) {
    const QString home = QDir::homePath();
    // Two cases below make folders under the home itself, so the test stops here unless that home
    // is a temporary one.
    ASSERT_TRUE(home.startsWith(QDir::tempPath())) << "the test main's private home";
    struct Case {
        const char* why;
        QByteArray stateHome;
        QString folder;
    };
    // A null stateHome means the variable is removed, not set to empty text. The last two cases
    // expect the same folder, so the third finds it already made by the second.
    const Case cases[] = {
        {"set", QFile::encodeName(state_.path()), state_.path() + QStringLiteral("/orvinta")},
        {"unset: ~/.local/state", QByteArray(), home + QStringLiteral("/.local/state/orvinta")},
        // The XDG rules: a relative path is ignored.
        {"relative", "state", home + QStringLiteral("/.local/state/orvinta")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.stateHome.isNull()) {
            qunsetenv("XDG_STATE_HOME");
        } else {
            qputenv("XDG_STATE_HOME", c.stateHome);
        }
        // Built anew in each pass, after the variable is set, so that no folder worked out for an
        // earlier case can be reused.
        const QString folder = RunningApplication(ErrorLogPlace::PerUser).errorLogFolder();
        EXPECT_EQ(folder, QDir::toNativeSeparators(c.folder));
        const QFileInfo made(c.folder);
        EXPECT_TRUE(made.isDir());
        // The mask drops the other flags Qt reports, then needs the three owner bits set and both
        // read bits clear: 0700 passes, 0755 fails.
        EXPECT_EQ(made.permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::ReadOther),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
            << "the user's alone";
    }
}

TEST_F(ErrorLogPlaceTest, TheReportNamesThePerUserLogWithTheHomeWrittenOut) {
    qputenv("XDG_STATE_HOME", QFile::encodeName(state_.path()));
    const RunningApplication installed(ErrorLogPlace::PerUser);
    testing_support::ScriptedComponent component;
    testing_support::RecordingMessageBox boxes;
    const QString damaged = QStringLiteral("/scans/damaged.tif");

    run::Recovery recovery(component, installed);
    recovery.arm();
    recovery.loading(damaged);
    // The component's page table is empty, so this put throws. The attempt has to absorb the
    // exception for the test to reach the report.
    recovery.attempt([&] { component.put(imaging::DispId::ImageFile, damaged); });
    recovery.report(boxes);

    const QString log = state_.path() + QStringLiteral("/orvinta/errors.txt");
    // Fatal, because the next line indexes the first box and would read past the end of an empty
    // list.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].prompt, QStringLiteral("1 Errors written to ") + log);
    QFile written(log);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Opened without text mode, so the bytes are compared as stored, including the carriage
    // return.
    EXPECT_EQ(written.readAll(), QByteArray("Could not open file named: /scans/damaged.tif\r\n"));
    EXPECT_FALSE(
        QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/errors.txt")));
}

}  // namespace
