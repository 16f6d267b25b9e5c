// The real folder browser: Qt's directory dialog, driven offscreen as a user would, and the path
// call that writes the chosen folder into a caller's buffer.
#include "controls/qt_shell.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QMessageLogContext>
#include <QScopeGuard>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QtMessageHandler previousHandler = nullptr;

// The offscreen platform says, whenever a dialog shows, that it cannot size windows to their
// hints; nothing else is kept from the terminal.
void dropOffscreenNotice(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text == QStringLiteral("This plugin does not support propagateSizeHints()")) return;
    previousHandler(type, context, text);
}

// Every file and folder under the home folder, which the test main made private and empty.
QStringList everythingAtHome() {
    QStringList found;
    QDirIterator it(QDir::homePath(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) found << it.next();
    return found;
}

QFileDialog* openFileDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

TEST(QtShellTest, TheUserConfirmsAFolderInQtsDialogWhichLeavesNothingBehind) {
    ASSERT_EQ(everythingAtHome(), QStringList());
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString target = temp.filePath(QStringLiteral("Scans 2024"));
    ASSERT_TRUE(QDir().mkpath(target));

    // Qt's own dialog, never the desktop's, which a test could not drive.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    const auto nativeAgain =
        qScopeGuard([] { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false); });

    QWidget owner;
    platform::BROWSEINFO info;
    info.hwndOwner = &owner;
    info.lpszTitle = QByteArray("Select a folder or shared resource");
    info.ulFlags = platform::BIF_RETURNONLYFSDIRS;

    bool seen = false;
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, &user, [&] {
        QFileDialog* dialog = openFileDialog();
        if (!dialog) return;
        user.stop();
        seen = true;
        EXPECT_EQ(dialog->parentWidget(), &owner);
        EXPECT_TRUE(dialog->isModal());
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select a folder or shared resource"));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir::home().canonicalPath());
        dialog->setDirectory(target + QStringLiteral("/"));
        static_cast<QDialog*>(dialog)->accept();  // as the dialog's Choose button does
    });
    user.start();
    // Should the dialog not appear or not close, every modal window is rejected: the test fails
    // instead of waiting for ever.
    QTimer guard;
    guard.setInterval(5000);
    QObject::connect(&guard, &QTimer::timeout, &guard, [] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            modal->reject();
    });
    guard.start();

    previousHandler = qInstallMessageHandler(dropOffscreenNotice);
    const platform::ItemIdListPtr item = platform::QtShell().SHBrowseForFolderA(info);
    qInstallMessageHandler(previousHandler);
    guard.stop();
    user.stop();

    EXPECT_TRUE(seen) << "no dialog appeared";
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->path, QDir::toNativeSeparators(target)) << "no trailing separator";
    // Qt's dialog keeps a history in ~/.config/QtProject.conf unless it is stopped.
    EXPECT_EQ(everythingAtHome(), QStringList()) << "no settings, no history";
}

TEST(QtShellTest, PathCallWritesThe8BitTextAndANulWhenItFits) {
    platform::QtShell shell;
    const platform::ItemIdList item{QStringLiteral("/Ü")};  // three bytes in UTF-8

    char fits[5] = {' ', ' ', ' ', ' ', ' '};
    ASSERT_TRUE(shell.SHGetPathFromIDListA(item, fits, 4));
    EXPECT_EQ(QByteArray(fits, 5), QByteArray("/\xC3\x9C\0 ", 5)) << "nothing beyond the buffer";

    char tooSmall[3] = {' ', ' ', ' '};
    EXPECT_FALSE(shell.SHGetPathFromIDListA(item, tooSmall, 3)) << "no room for the NUL";
    EXPECT_EQ(QByteArray(tooSmall, 3), QByteArray("   ")) << "nothing written";

    char none[4] = {' ', ' ', ' ', ' '};
    EXPECT_FALSE(shell.SHGetPathFromIDListA(platform::ItemIdList{}, none, 4)) << "no path";
}

}  // namespace
