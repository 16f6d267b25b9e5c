// Opening a file by name in an open folder: only a regular file is ever opened for reading, even
// when the name is given to a FIFO between the look-up and the open.
#include "system/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "system/folder.h"
#include "system/own_descriptors.h"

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

// What is put in a regular file's place between the listing and the open is never read: a FIFO
// (opened without waiting, and closed unread), or a link to a FIFO, which is not followed to it.
// The bytes that a writer left in the FIFO are all still there afterwards.
TEST_F(RegularFileTest, WhatIsSwappedInAfterTheListingIsNeverRead) {
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "a link to a FIFO" : "a FIFO");
        ASSERT_EQ(::mkfifo(path("fifo").constData(), 0600), 0);
        // Read and write at once: opens without waiting, and keeps the FIFO's bytes.
        const int writer = ::open(path("fifo").constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(::write(writer, "data", 4), 4);

        platform::RegularFile file;
        ASSERT_EQ(file.lookUpToOpen(folder_, "a.tif"), std::nullopt);
        if (throughLink) {
            ASSERT_EQ(::symlink("fifo", path("swap").constData()), 0);
        } else {
            ASSERT_EQ(::link(path("fifo").constData(), path("swap").constData()), 0);
        }
        ASSERT_EQ(::rename(path("swap").constData(), path("a.tif").constData()), 0);
        EXPECT_EQ(file.openLookedUp(folder_, "a.tif"), QStringLiteral("not a regular file"));
        EXPECT_EQ(file.openError(), 0);

        char left[8] = {};
        EXPECT_EQ(::read(writer, left, sizeof left), 4) << "the FIFO was read";
        ::close(writer);
        ASSERT_EQ(::unlink(path("fifo").constData()), 0);
        ASSERT_EQ(::unlink(path("a.tif").constData()), 0);
        QFile again(QFile::decodeName(path("a.tif")));
        ASSERT_TRUE(again.open(QIODevice::WriteOnly));
        again.write("II*\0", 4);
    }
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

// What the open in one step refuses, and why: the look-up it leaves out is the hold's check.
TEST_F(RegularFileTest, RefusesWhatIsNoRegularFileWithItsReason) {
    ASSERT_EQ(::mkfifo(path("fifo.tif").constData(), 0600), 0);
    ASSERT_EQ(::mkdir(path("folder.tif").constData(), 0700), 0);
    ASSERT_EQ(::symlink("gone.tif", path("dangling.tif").constData()), 0);
    const struct {
        const char* name;
        int error;  // 0: no error of the system's, the type refused
    } cases[] = {
        {"fifo.tif", 0}, {"folder.tif", 0}, {"missing.tif", ENOENT}, {"dangling.tif", ENOENT}};
    for (const auto& row : cases) {
        platform::RegularFile file;
        const std::optional<QString> reason = file.open(folder_, row.name);
        ASSERT_TRUE(reason.has_value()) << row.name;
        if (row.error == 0) {
            EXPECT_EQ(*reason, QStringLiteral("not a regular file")) << row.name;
        }
        EXPECT_EQ(file.openError(), row.error) << row.name;
    }
    const int writer = ::open(path("fifo.tif").constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_EQ(writer, -1) << "the FIFO was opened for reading";
    if (writer >= 0) ::close(writer);
}

// A child made by fork() opens its files through its own descriptors, not the parent's folder of
// them, which names the parent's files by the same numbers.
TEST_F(RegularFileTest, AChildOfForkOpensItsOwnFiles) {
    ASSERT_GE(platform::ownDescriptorFolder(), 0);
    // The numbers that the child frees for its hold name another file in the parent meanwhile.
    const int blockers[] = {::open("/dev/zero", O_RDONLY | O_CLOEXEC),
                            ::open("/dev/zero", O_RDONLY | O_CLOEXEC)};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(blockers[0]);
        ::close(blockers[1]);
        platform::RegularFile file;
        char bytes[4] = {};
        int error = 0;
        const bool read = !file.open(folder_, "a.tif") && file.identity().size == 4 &&
                          file.readAt(0, bytes, sizeof bytes, error) == 4 &&
                          std::memcmp(bytes, "II*", 4) == 0;
        ::_exit(read ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    const pid_t ended = ::waitpid(child, &status, 0);
    ::close(blockers[0]);
    ::close(blockers[1]);
    ASSERT_EQ(ended, child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child read another file";
}

}  // namespace
