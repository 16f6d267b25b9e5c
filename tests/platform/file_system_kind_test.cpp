// Which folders count as slow to read by their file system alone.
#include "platform/file_system_kind.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(FileSystemKindTest, LocalAndMissingFoldersAreNotNetworkOrFuse) {
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    EXPECT_FALSE(platform::isOnNetworkOrFuse(local.path()));
    EXPECT_FALSE(platform::isOnNetworkOrFuse(QStringLiteral("/dev/shm")));  // tmpfs
    EXPECT_FALSE(platform::isOnNetworkOrFuse(local.filePath(QStringLiteral("missing"))));
}

}  // namespace
