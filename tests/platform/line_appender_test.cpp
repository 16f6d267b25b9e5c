// Appending lines: the exact bytes on disk, and the reason when a line cannot be written.
#include "platform/line_appender.h"

#include <sys/resource.h>

#include <csignal>
#include <string>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/error.h"

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

std::string failureOf(const QString& path, const QString& text = QStringLiteral("line")) {
    try {
        platform::appendLine(path, text);
    } catch (const platform::Error& error) {
        return error.reason().toStdString();
    }
    return "no failure";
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
    EXPECT_EQ(failureOf(missing),
              "Cannot write to " + missing.toStdString() + ": No such file or directory");
    EXPECT_EQ(failureOf(folder.path()),
              "Cannot write to " + folder.path().toStdString() + ": Is a directory");
    // Opens, but every write fails.
    EXPECT_EQ(failureOf(QStringLiteral("/dev/full")),
              "Cannot write to /dev/full: No space left on device");
}

// A file size limit makes the kernel write only part of the line.
TEST(LineAppenderTest, ShortWriteIsAFailure) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("errors.txt"));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = 3;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::string failure = failureOf(path, QStringLiteral("abcdefgh"));
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(failure,
              "Cannot write to " + path.toStdString() + ": only 3 of 10 bytes were written");
    EXPECT_EQ(contents(path), "abc");
}

}  // namespace
