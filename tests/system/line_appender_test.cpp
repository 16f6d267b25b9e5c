// Appending lines: the exact bytes on disk, and the reason when a line cannot be written.
#include "system/line_appender.h"

#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/throws_reason.h"
#include "system/error.h"

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

TEST(LineAppenderTest, AppendsLocaleBytesAndCrLfAfterWhatIsThere) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("errors.txt"));
    platform::appendLine(path, QStringLiteral("first"));
    const QString accented =
        QStringLiteral("Could not open file named: /d\u00E9j\u00E0/\u00C9.tif");
    platform::appendLine(path, accented);
    platform::appendLine(path, QString());
    EXPECT_EQ(contents(path), "first\r\n" + accented.toLocal8Bit() + "\r\n\r\n");
}

TEST(LineAppenderTest, FailureNamesPathAndReason) {
    QTemporaryDir folder;
    const QString missing = folder.filePath(QStringLiteral("missing/errors.txt"));
    EXPECT_THROW_REASON(platform::appendLine(missing, QStringLiteral("line")), platform::Error,
                        "Cannot write to " + missing + ": No such file or directory");
    EXPECT_THROW_REASON(platform::appendLine(folder.path(), QStringLiteral("line")),
                        platform::Error, "Cannot write to " + folder.path() + ": Is a directory");
    // Opens, but every write fails.
    EXPECT_THROW_REASON(platform::appendLine(QStringLiteral("/dev/full"), QStringLiteral("line")),
                        platform::Error, "Cannot write to /dev/full: No space left on device");
}

// A file size limit makes the kernel write only part of the line.
TEST(LineAppenderTest, ShortWriteIsCutBack) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("errors.txt"));
    platform::appendLine(path, QStringLiteral("first"));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    limited.rlim_cur = 7 + 3;
    // Only the append runs under the limit, which would cut the test's own output short too.
    const auto appendUnderTheLimit = [&] {
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        const auto restore = qScopeGuard([&] {
            setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, previousHandler);
        });
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        platform::appendLine(path, QStringLiteral("abcdefgh"));
    };
    EXPECT_THROW_REASON(appendUnderTheLimit(), platform::Error,
                        "Cannot write to " + path + ": only 3 of 10 bytes could be written");
    EXPECT_EQ(contents(path), "first\r\n") << "a line is written whole or not at all";
}

// A real full file system: a small tmpfs, filled up, where the log's last page has room for part
// of a line only. Each line that does not fit leaves nothing, and once there is room again the
// next line starts a line of its own.
TEST(LineAppenderTest, FullDiskLeavesOnlyWholeLines) {
    QTemporaryDir folder;
    const QByteArray mountPoint = QFile::encodeName(folder.path());
    if (mount("tmpfs", mountPoint.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                     << "): needs root and a system that allows mounts";
    }
    const auto unmount = qScopeGuard([&] { umount2(mountPoint.constData(), MNT_DETACH); });
    const QString path = folder.filePath(QStringLiteral("errors.txt"));
    const QString line = QStringLiteral("Could not open file named: /scans/bad1364.tif");
    const qint64 lineSize = line.size() + 2;
    platform::appendLine(path, line);

    // Fill every free page; the log keeps the room left in its own first page.
    const QString filler = folder.filePath(QStringLiteral("filler"));
    {
        QFile fill(filler);
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (fill.write(block) == block.size() && fill.flush()) {
        }
    }
    int written = 1;
    QString failure;
    for (int i = 0; i < 1000 && failure.isEmpty(); ++i) {
        try {
            platform::appendLine(path, line);
            ++written;
        } catch (const platform::Error& error) {
            failure = error.reason();
        }
    }
    ASSERT_FALSE(failure.isEmpty()) << "the file system never filled up";
    EXPECT_EQ(QFileInfo(path).size(), written * lineSize) << failure.toStdString();

    ASSERT_TRUE(QFile::remove(filler));
    platform::appendLine(path, QStringLiteral("next"));
    QByteArray expected;
    for (int i = 0; i < written; ++i) expected += line.toUtf8() + "\r\n";
    EXPECT_EQ(contents(path), expected + "next\r\n");
}

}  // namespace
