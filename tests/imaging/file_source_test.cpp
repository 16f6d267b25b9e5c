// The page count's reads through a window of the file: every read gives exactly the file's bytes,
// wherever it falls against the window, and nothing past the end.
#include "imaging/file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/qstring_printer.h"
#include "support/tiff_writer.h"
#include "system/folder.h"

namespace {

TEST(FileSourceTest, ReadsExactlyTheFilesBytesAnywhere) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data"));
    QByteArray content(3000, '\0');
    for (int i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + 3);
    testing_support::writeBytes(path, content);

    platform::Folder folder;
    ASSERT_EQ(folder.open(QFile::encodeName(dir.path())), 0);
    imaging::FileSource file;
    ASSERT_EQ(file.open(folder, "data"), std::nullopt);
    ASSERT_EQ(file.size(), 3000u);

    struct Read {
        std::uint64_t offset;
        std::uint64_t count;
        std::uint64_t expected;  // bytes there are
    };
    constexpr auto kHuge = std::numeric_limits<std::uint64_t>::max() - 2;
    // In order: each may find the window where the one before left it.
    const Read reads[] = {
        {0, 16, 16},         // fills the window
        {8, 8, 8},           // inside it
        {500, 40, 40},       // runs past its end
        {1000, 1500, 1500},  // larger than a window: read directly
        {2990, 20, 10},      // the end of the file
        {3000, 4, 0},        // at the end
        {kHuge, 8, 0},       // far past it, where an offset would overflow
        {3, 1, 1},           // back at the start
    };
    for (const Read& read : reads) {
        std::vector<char> buffer(read.count, '\x55');
        EXPECT_EQ(file.read(read.offset, buffer.data(), read.count), read.expected)
            << "at " << read.offset;
        if (read.expected > 0) {
            EXPECT_EQ(QByteArray(buffer.data(), static_cast<qsizetype>(read.expected)),
                      content.mid(static_cast<qsizetype>(read.offset),
                                  static_cast<qsizetype>(read.expected)))
                << "at " << read.offset;
        }
    }
    EXPECT_EQ(file.readErrno(), 0);
}

// A FIFO in a file's place (put there after the listing, which lists none) is refused at once:
// opened without waiting for a writer and closed unread (regular_file_test: its bytes stay).
TEST(FileSourceTest, AFifoIsRefusedWithoutWaitingForAWriter) {
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("pipe.tif")));
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    platform::Folder folder;
    ASSERT_EQ(folder.open(QFile::encodeName(dir.path())), 0);
    imaging::FileSource file;
    EXPECT_EQ(file.open(folder, "pipe.tif"), QStringLiteral("not a regular file"));
}

}  // namespace
