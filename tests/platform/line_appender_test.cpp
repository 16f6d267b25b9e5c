// Appending lines: the exact bytes on disk, and the reason when a line cannot be written.
#include "platform/line_appender.h"

#include <sys/resource.h>

#include <csignal>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/error.h"
#include "support/throws_reason.h"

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
TEST(LineAppenderTest, ShortWriteIsAFailure) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("errors.txt"));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    limited.rlim_cur = 3;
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
                        "Cannot write to " + path + ": only 3 of 10 bytes were written");
    EXPECT_EQ(contents(path), "abc");
}

}  // namespace
