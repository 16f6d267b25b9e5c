// Which folders count as slow to read by their file system alone, and on which a folder's link
// count tells its sub-folders: a row for each kind the checks know, and a real FUSE folder where
// the machine lets a test mount one.
#include "system/file_system_kind.h"

#include <linux/magic.h>

#include <cstdlib>
#include <string>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/missing_tool.h"
#include "system/folder.h"

namespace {

// Whether the folder at path, opened, lies on a network or FUSE file system.
bool onNetworkOrFuse(const QString& path) {
    platform::Folder folder;
    folder.open(QFile::encodeName(path));
    return platform::isOnNetworkOrFuse(folder);
}

struct Kind {
    std::string name;
    unsigned int type;
    bool networkOrFuse;
    bool linksCountSubFolders;
};

void PrintTo(const Kind& kind, std::ostream* out) {
    *out << kind.name;
}

const Kind kKinds[] = {
    {"Nfs", NFS_SUPER_MAGIC, true, false},   {"Smb", SMB_SUPER_MAGIC, true, false},
    {"Cifs", CIFS_SUPER_MAGIC, true, false}, {"Smb2", SMB2_SUPER_MAGIC, true, false},
    {"Afs", AFS_SUPER_MAGIC, true, false},   {"AfsFs", AFS_FS_MAGIC, true, false},
    {"Ceph", CEPH_SUPER_MAGIC, true, false}, {"Coda", CODA_SUPER_MAGIC, true, false},
    {"Ncp", NCP_SUPER_MAGIC, true, false},   {"NineP", V9FS_MAGIC, true, false},
    {"Fuse", FUSE_SUPER_MAGIC, true, false}, {"Ext4", EXT4_SUPER_MAGIC, false, true},
    {"Tmpfs", TMPFS_MAGIC, false, false},    {"Btrfs", BTRFS_SUPER_MAGIC, false, false},
    {"Xfs", XFS_SUPER_MAGIC, false, true},   {"Overlay", OVERLAYFS_SUPER_MAGIC, false, false},
    {"Unknown", 0x12345678U, false, false},
};

class FileSystemKindTest : public ::testing::TestWithParam<Kind> {};

TEST_P(FileSystemKindTest, IsNetworkOrFuseAsItsKindSays) {
    EXPECT_EQ(platform::isNetworkOrFuseType(GetParam().type), GetParam().networkOrFuse);
}

// Only where a link count of 2 surely means no sub-folders: a folder missed is a count lost.
TEST_P(FileSystemKindTest, LinksCountSubFoldersOnlyWhereItsKindKeepsThem) {
    EXPECT_EQ(platform::linksCountSubFoldersType(GetParam().type), GetParam().linksCountSubFolders);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileSystemKindTest, ::testing::ValuesIn(kKinds),
                         [](const auto& row) { return row.param.name; });

TEST(FileSystemKindOfFoldersTest, LocalFoldersAndNoFolderAreNotNetworkOrFuse) {
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    EXPECT_FALSE(onNetworkOrFuse(local.path()));
    EXPECT_FALSE(onNetworkOrFuse(QStringLiteral("/dev/shm")));  // tmpfs
    EXPECT_FALSE(onNetworkOrFuse(local.filePath(QStringLiteral("missing"))));
}

// bindfs shows a folder again through FUSE, as sshfs shows a share.
TEST(FileSystemKindOfFoldersTest, AFuseFolderIsRecognised) {
    const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
    const QString unmount = QStandardPaths::findExecutable(QStringLiteral("fusermount3"));
    if (bindfs.isEmpty() || unmount.isEmpty()) SKIP_WITHOUT_TOOL("bindfs or fusermount3 missing");
    if (!QFile::exists(QStringLiteral("/dev/fuse"))) GTEST_SKIP() << "no /dev/fuse here";
    QTemporaryDir source, mountPoint;
    ASSERT_TRUE(source.isValid() && mountPoint.isValid());
    QProcess mount;
    mount.start(bindfs, {source.path(), mountPoint.path()});
    if (!mount.waitForFinished(30000) || mount.exitCode() != 0)
        GTEST_SKIP() << "this machine lets no test mount a FUSE folder: "
                     << mount.readAllStandardError().toStdString();
    EXPECT_TRUE(onNetworkOrFuse(mountPoint.path()));
    EXPECT_FALSE(onNetworkOrFuse(source.path()));
    EXPECT_EQ(QProcess::execute(unmount, {QStringLiteral("-u"), mountPoint.path()}), 0);
}

}  // namespace
