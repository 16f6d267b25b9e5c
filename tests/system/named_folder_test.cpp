// A folder named on the command line or in a drop: the path it is stored as, and why it is
// refused.
#include "system/named_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/qstring_printer.h"
#include "system/file_name.h"

namespace {

// Builds a small tree and makes its "scans" folder the current one, which the relative cases
// depend on.
class NamedFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        // Resolved, so that the expected paths are those the system gives.
        char* real = ::realpath(root_.path().toUtf8().constData(), nullptr);
        // With a null buffer realpath allocates the result, or returns null on failure. base_
        // takes a copy, so the buffer can be freed at once.
        ASSERT_NE(real, nullptr);
        base_ = real;
        std::free(real);
        ASSERT_EQ(::mkdir(base_ + "/scans", 0755), 0);
        ASSERT_EQ(::mkdir(base_ + "/scans/2026-11", 0755), 0);
        ASSERT_EQ(::mkdir(base_ + "/elsewhere", 0755), 0);
        ASSERT_EQ(::mkdir(base_ + "/elsewhere/deep", 0755), 0);
        // The link leads one level deeper than the folder it lies in, so ".." after it gives
        // "elsewhere" when the link is followed and base_ when the text alone is shortened.
        ASSERT_EQ(::symlink((base_ + "/elsewhere/deep").constData(), base_ + "/link"), 0);
        ASSERT_EQ(::mkdir(base_ + "/Kunde_M\xFCller", 0755), 0);
        // The temporary QFile closes at the end of the statement and leaves an empty file.
        ASSERT_TRUE(QFile(QString::fromUtf8(base_ + "/a.tif")).open(QIODevice::WriteOnly));
        // Has to come before the chdir below, or TearDown would return to the wrong folder.
        ASSERT_EQ(::getcwd(previous_, sizeof previous_), previous_);
        ASSERT_EQ(::chdir(base_ + "/scans"), 0);
    }
    void TearDown() override {
        // Leaves the tree before root_, destroyed after TearDown, removes it.
        ASSERT_EQ(::chdir(previous_), 0);
        ::rmdir(base_ + "/Kunde_M\xFCller");  // QTemporaryDir cannot remove a name not UTF-8
    }

    QTemporaryDir root_;
    // Kept as bytes, so that a name that is not UTF-8 can be appended unchanged.
    QByteArray base_;
    char previous_[4096] = {};
};

TEST_F(NamedFolderTest, IsStoredAsTheFolderBrowserGivesIt) {
    struct Case {
        const char* name;
        QByteArray given;
        QByteArray stored;
    };
    const Case cases[] = {
        {"absolute", base_ + "/scans/2026-11", base_ + "/scans/2026-11"},
        {"trailing separator", base_ + "/scans/2026-11/", base_ + "/scans/2026-11"},
        {"empty and . parts", base_ + "//scans/./2026-11/.", base_ + "/scans/2026-11"},
        {"relative to the current folder", "2026-11", base_ + "/scans/2026-11"},
        {"the current folder", ".", base_ + "/scans"},
        {"the root", "/", "/"},
        {"the root, twice", "//", "/"},
        // ".." from the folder the link leads to, not from the one that holds the link.
        {"through a link", base_ + "/link/..", base_ + "/elsewhere"},
        {"not UTF-8", base_ + "/Kunde_M\xFCller", base_ + "/Kunde_M\xFCller"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::NamedFolder folder = platform::nameFolder(c.given);
        EXPECT_EQ(folder.failure, 0);
        // Compared as bytes, so the lone \xFC has to survive the way to text and back.
        EXPECT_EQ(platform::encodeFileName(folder.path), c.stored);
    }
}

TEST_F(NamedFolderTest, NamesWhyItCannotBeOpened) {
    struct Case {
        const char* name;
        QByteArray given;
        int failure;
    };
    // "a.tif/.." would shorten to base_ as text, so ENOTDIR shows that the system resolves each
    // part. An empty name is refused and does not mean the current folder, which is ".".
    const Case cases[] = {
        {"missing", base_ + "/missing", ENOENT},
        {"a file", base_ + "/a.tif", ENOTDIR},
        {"under a file", base_ + "/a.tif/..", ENOTDIR},
        {"empty", "", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::nameFolder(c.given).failure, c.failure);
    }
}

}  // namespace
