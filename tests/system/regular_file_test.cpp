// Opening a file by name in an open folder: only a regular file is ever opened for reading, even
// when the name is given to a FIFO between the look-up and the open.
#include "system/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "system/folder.h"

namespace {

class RegularFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QFile file(path("a.tif"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("II*\0", 4);
        file.close();
        ASSERT_EQ(folder_.open(QFile::encodeName(dir_.path())), 0);
    }

    QByteArray path(const char* name) const {
        return QFile::encodeName(dir_.filePath(QString::fromLatin1(name)));
    }

    QTemporaryDir dir_;
    platform::Folder folder_;
};

// A FIFO put in the file's place after its look-up is refused without being opened: a writer
// that does not wait finds no reader on it.
TEST_F(RegularFileTest, AFifoSwappedInAfterTheLookUpIsNeverOpenedForReading) {
    platform::RegularFile file;
    ASSERT_EQ(file.lookUpToOpen(folder_, "a.tif"), std::nullopt);
    ASSERT_EQ(::unlink(path("a.tif").constData()), 0);
    ASSERT_EQ(::mkfifo(path("a.tif").constData(), 0600), 0);
    EXPECT_EQ(file.openLookedUp(folder_, "a.tif"), QStringLiteral("not a regular file"));
    const int writer = ::open(path("a.tif").constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_EQ(writer, -1) << "the FIFO was opened for reading";
    EXPECT_EQ(errno, ENXIO);
    if (writer >= 0) ::close(writer);
}

// A symbolic link to a regular file is followed, as the listing follows it.
TEST_F(RegularFileTest, OpensARegularFileAndFollowsALink) {
    ASSERT_EQ(::symlink("a.tif", path("link.tif").constData()), 0);
    for (const char* name : {"a.tif", "link.tif"}) {
        platform::RegularFile file;
        ASSERT_EQ(file.open(folder_, name), std::nullopt) << name;
        char bytes[4] = {};
        int error = 0;
        EXPECT_EQ(file.readAt(0, bytes, sizeof bytes, error), 4) << name;
        EXPECT_EQ(file.identity().size, 4u);
    }
}

}  // namespace
