// The tree lister over real folders: the report's order (sorted, depth first) whatever the
// threads and however far ahead they list, what is left out, and a stop in the middle.
#include "walk/tree_lister.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "imaging/page_count.h"
#include "support/qstring_printer.h"
#include "support/tiff_writer.h"
#include "system/folder.h"
#include "walk/shard.h"

namespace {

using cli::Listing;
using cli::TreeLister;
using cli::TreeOptions;

void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Every entry's path, with the number of files of a folder, in the lister's order. A sub-tree
// left out may still be being listed by a thread when the walk ends: complete() then says so
// only once that listing is over, which expectComplete leaves unchecked.
QStringList walk(const QString& root, TreeOptions options, bool expectComplete = true) {
    TreeLister lister(cli::makePathSource({root}, std::nullopt, false), options);
    QStringList entries;
    while (const std::optional<Listing> listing = lister.takeNext()) {
        entries << listing->path + QLatin1Char(' ') + QString::number(listing->fileCount());
    }
    if (expectComplete) {
        EXPECT_TRUE(lister.complete());
    }
    return entries;
}

TEST(TreeListerTest, SortedDepthFirstWithHiddenFoldersAndLinksLeftOut) {
    QTemporaryDir tree;
    ASSERT_TRUE(tree.isValid());
    const QString root = tree.path();
    for (const char* folder : {"b", "a/y", "a/X", ".hidden"})
        ASSERT_TRUE(QDir(root).mkpath(QString::fromLatin1(folder)));
    touch(root + QStringLiteral("/a/one.tif"));
    touch(root + QStringLiteral("/a/X/two.TIFF"));
    touch(root + QStringLiteral("/a/X/not.txt"));
    touch(root + QStringLiteral("/.hidden/three.tif"));
    ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/a/loop")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/b"), root + QStringLiteral("/c")));

    const QStringList expected = {root + QStringLiteral(" 0"), root + QStringLiteral("/a 1"),
                                  root + QStringLiteral("/a/X 1"), root + QStringLiteral("/a/y 0"),
                                  root + QStringLiteral("/b 0")};
    for (std::size_t threads : {1, 4}) {
        for (std::size_t ahead : {1, 2, 16}) {
            EXPECT_EQ(walk(root, {.recursive = true, .threads = threads, .foldersAhead = ahead}),
                      expected)
                << threads << " threads, " << ahead << " ahead";
        }
    }
    EXPECT_EQ(walk(root, {}), QStringList{root + QStringLiteral(" 0")});
}

TEST(TreeListerTest, AWideDeepTreeInTheOrderOfASequentialWalk) {
    QTemporaryDir tree;
    ASSERT_TRUE(tree.isValid());
    // 40 folders of 5 sub-folders of 2 sub-folders, a file in each of the deepest.
    QStringList expected{tree.path() + QStringLiteral(" 0")};
    for (int i = 0; i < 40; ++i) {
        const QString top = tree.path() + QStringLiteral("/t%1").arg(i, 2, 10, QLatin1Char('0'));
        expected << top + QStringLiteral(" 0");
        for (int j = 0; j < 5; ++j) {
            const QString middle = top + QStringLiteral("/m%1").arg(j);
            expected << middle + QStringLiteral(" 0");
            for (int k = 0; k < 2; ++k) {
                const QString leaf = middle + QStringLiteral("/l%1").arg(k);
                ASSERT_TRUE(QDir().mkpath(leaf));
                touch(leaf + QStringLiteral("/f.tif"));
                expected << leaf + QStringLiteral(" 1");
            }
        }
    }
    EXPECT_EQ(walk(tree.path(), {.recursive = true, .threads = 4, .foldersAhead = 8}), expected);
}

TEST(TreeListerTest, AStopEndsTheWalkAndTheThreads) {
    QTemporaryDir tree;
    ASSERT_TRUE(tree.isValid());
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(
            QDir(tree.path()).mkpath(QStringLiteral("f%1").arg(i, 3, 10, QLatin1Char('0'))));
    TreeLister lister(cli::makePathSource({tree.path()}, std::nullopt, false),
                      {.recursive = true, .threads = 4});
    ASSERT_TRUE(lister.takeNext());
    ASSERT_TRUE(lister.takeNext());
    lister.stop();
    EXPECT_FALSE(lister.takeNext());
}

TEST(TreeListerTest, PathsThatAreFilesOrMissing) {
    QTemporaryDir tree;
    ASSERT_TRUE(tree.isValid());
    touch(tree.filePath(QStringLiteral("named.txt")));
    TreeLister lister(cli::makePathSource({tree.filePath(QStringLiteral("named.txt")),
                                           tree.filePath(QStringLiteral("missing"))},
                                          std::nullopt, false),
                      {});
    const std::optional<Listing> file = lister.takeNext();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->kind, Listing::Kind::File);
    EXPECT_EQ(file->fileName, QByteArray("named.txt"));
    EXPECT_EQ(file->parentPath, tree.path());
    const std::optional<Listing> missing = lister.takeNext();
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind, Listing::Kind::Failure);
    EXPECT_EQ(missing->reason, QStringLiteral("No such file or directory"));
    EXPECT_FALSE(lister.takeNext());
}

// Removes everything in the folder that descriptor holds, however deep, and closes it.
void removeBelow(int descriptor) {
    DIR* folder = ::fdopendir(descriptor);
    if (!folder) {
        ::close(descriptor);
        return;
    }
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (::unlinkat(descriptor, name.c_str(), 0) == 0) continue;
        const int below = ::openat(descriptor, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (below < 0) continue;
        removeBelow(below);
        ::unlinkat(descriptor, name.c_str(), AT_REMOVEDIR);
    }
    ::closedir(folder);
}

// Twenty nested folders of 244-byte names, a 2-page file in each of the last three: the paths of
// the deepest lie beyond the system's longest path, and still every file is listed and counted.
TEST(TreeListerTest, FoldersBeyondTheLongestPathAreListedAndTheirFilesCounted) {
    QTemporaryDir tree;
    ASSERT_TRUE(tree.isValid());
    testing_support::writeTiff(tree.filePath(QStringLiteral(".model")), 2);
    QFile modelFile(tree.filePath(QStringLiteral(".model")));
    ASSERT_TRUE(modelFile.open(QIODevice::ReadOnly));
    const QByteArray model = modelFile.readAll();

    constexpr int kDepth = 20;
    int at = ::open(QFile::encodeName(tree.path()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(at, 0);
    for (int depth = 0; depth < kDepth; ++depth) {
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "d%02d", depth);
        const std::string name = prefix + std::string(241, 'x');
        ASSERT_EQ(::mkdirat(at, name.c_str(), 0700), 0);
        const int below = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(at);
        at = below;
        ASSERT_GE(at, 0);
        if (depth >= kDepth - 3) {
            const int file = ::openat(at, "f.tif", O_WRONLY | O_CREAT, 0600);
            ASSERT_GE(file, 0);
            EXPECT_EQ(::write(file, model.constData(), model.size()), model.size());
            ::close(file);
        }
    }
    ::close(at);

    TreeLister lister(cli::makePathSource({tree.path()}, std::nullopt, false),
                      {.recursive = true, .threads = 2});
    int folders = 0;
    int pages = 0;
    while (const std::optional<Listing> listing = lister.takeNext()) {
        ASSERT_EQ(listing->kind, Listing::Kind::Folder)
            << listing->path.size() << " characters: " << listing->reason.toStdString();
        ++folders;
        for (std::size_t i = 0; i < listing->fileCount(); ++i) {
            const engine::WalkFile file = listing->fileAt(i);
            const imaging::PageCount count = imaging::countPagesIn(*file.folder, file.name);
            ASSERT_TRUE(count.ok()) << count.failure()->toStdString();
            pages += count.pages();
        }
    }
    EXPECT_EQ(folders, kDepth + 1);
    EXPECT_EQ(pages, 3 * 2);
    // QTemporaryDir removes by path, which cannot reach below the longest path.
    removeBelow(::open(QFile::encodeName(tree.path()).constData(), O_RDONLY | O_DIRECTORY));
}

// A sub-folder swapped again and again with a link to a folder outside the tree, while the tree
// is listed: a folder is listed through the very descriptor it was opened with, never by its
// path again, so nothing outside the tree is ever listed.
TEST(TreeListerTest, AFolderSwappedForALinkNeverListsWhatTheLinkLeadsTo) {
    QTemporaryDir tree, outside;
    ASSERT_TRUE(tree.isValid() && outside.isValid());
    ASSERT_TRUE(QDir(tree.path()).mkpath(QStringLiteral("sub/deeper")));
    touch(tree.filePath(QStringLiteral("sub/inside.tif")));
    ASSERT_TRUE(QDir(outside.path()).mkpath(QStringLiteral("deeper")));
    touch(outside.filePath(QStringLiteral("outside.tif")));
    touch(outside.filePath(QStringLiteral("deeper/outside.tif")));
    // A hidden name, which the lister never lists, holds the link while "sub" is the folder.
    const QByteArray sub = QFile::encodeName(tree.filePath(QStringLiteral("sub")));
    const QByteArray link = QFile::encodeName(tree.filePath(QStringLiteral(".link")));
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(), link.constData()), 0);

    std::atomic<bool> done{false};
    std::thread swapper([&] {
        while (!done)
            ::renameat2(AT_FDCWD, sub.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE);
    });
    int listedInside = 0;
    for (int run = 0; run < 300; ++run) {
        TreeLister lister(cli::makePathSource({tree.path()}, std::nullopt, false),
                          {.recursive = true, .threads = 2});
        while (const std::optional<Listing> listing = lister.takeNext()) {
            for (std::size_t i = 0; i < listing->fileCount(); ++i) {
                ASSERT_NE(listing->fileAt(i).name, QByteArray("outside.tif"))
                    << "run " << run << ": " << listing->path.toStdString();
                ++listedInside;
            }
        }
    }
    done = true;
    swapper.join();
    EXPECT_GT(listedInside, 0) << "the folder was never listed as itself";
}

// Another file system below a folder (a small tmpfs), and the tree reached a second time (a bind
// mount): -x leaves the other file system out with everything below it, the second visit is
// left out with its whole sub-tree, and the folders after either are listed. Needs root.
TEST(TreeListerTest, OtherFileSystemsAndFoldersReachedTwiceAreLeftOutWithTheirSubTrees) {
    QTemporaryDir tree;
    ASSERT_TRUE(tree.isValid());
    const QString root = tree.path();
    for (const char* folder : {"a/m", "a/n", "b", "c"})
        ASSERT_TRUE(QDir(root).mkpath(QString::fromLatin1(folder)));
    const QByteArray other = QFile::encodeName(root + QStringLiteral("/a/m"));
    const QByteArray again = QFile::encodeName(root + QStringLiteral("/b"));
    if (::mount("tmpfs", other.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno)
                     << "): needs root and a system that allows mounts";
    const auto unmountOther = qScopeGuard([&] { ::umount2(other.constData(), MNT_DETACH); });
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("a/m/deep")));
    touch(root + QStringLiteral("/a/m/x.tif"));
    touch(root + QStringLiteral("/a/m/deep/y.tif"));
    touch(root + QStringLiteral("/a/n/n.tif"));
    touch(root + QStringLiteral("/c/c.tif"));
    ASSERT_EQ(::mount(QFile::encodeName(root + QStringLiteral("/a")).constData(), again.constData(),
                      nullptr, MS_BIND, nullptr),
              0)
        << std::strerror(errno);
    const auto unmountAgain = qScopeGuard([&] { ::umount2(again.constData(), MNT_DETACH); });

    const auto entry = [&](const char* path, int files) {
        return root + QString::fromLatin1(path) + QLatin1Char(' ') + QString::number(files);
    };
    EXPECT_EQ(walk(root, {.recursive = true, .threads = 2}, false),
              (QStringList{entry("", 0), entry("/a", 0), entry("/a/m", 1), entry("/a/m/deep", 1),
                           entry("/a/n", 1), entry("/c", 1)}));
    EXPECT_EQ(walk(root, {.recursive = true, .oneFileSystem = true, .threads = 2}, false),
              (QStringList{entry("", 0), entry("/a", 0), entry("/a/n", 1), entry("/c", 1)}));
    // Given as a path of its own, the other file system is that path's: -x keeps it.
    EXPECT_EQ(walk(QString::fromLocal8Bit(other), {.recursive = true, .oneFileSystem = true}),
              (QStringList{QString::fromLocal8Bit(other) + QStringLiteral(" 1"),
                           QString::fromLocal8Bit(other) + QStringLiteral("/deep 1")}));
}

// What one lister gives: its entries, as walk() writes them, and the folders it left out as
// reached again.
struct Walked {
    QStringList entries;
    std::size_t reachedAgain = 0;
};

Walked walkShard(const QString& root, std::optional<cli::Shard> shard) {
    TreeLister lister(cli::makePathSource({root}, std::nullopt, false),
                      {.recursive = true, .threads = 4, .foldersAhead = 4, .shard = shard});
    Walked walked;
    while (const std::optional<Listing> listing = lister.takeNext())
        walked.entries << listing->path + QLatin1Char(' ') + QString::number(listing->fileCount());
    walked.reachedAgain = lister.foldersReachedAgain();
    return walked;
}

// Unmounts what a test mounted, in the reverse order, at its end.
struct Mounts {
    std::vector<QByteArray> points;
    ~Mounts() {
        for (auto point = points.rbegin(); point != points.rend(); ++point)
            ::umount2(point->constData(), MNT_DETACH);
    }
};

// A tree with folders of every shape that a shard may skip the listing of, or must not: leaves,
// a folder whose one sub-folder is its only one, one whose only sub-folder is hidden, one with a
// link to a folder, a deep chain; and where the test may mount (root), a small file system over
// a folder that looks empty from above, and folders reached twice through bind mounts.
void makeShardedTree(const QString& root, Mounts& mounts) {
    for (const char* folder : {"a/b", "c", "d/.hidden", "e", "f/g/h"})
        ASSERT_TRUE(QDir(root).mkpath(QString::fromLatin1(folder)));
    for (const char* file : {"a/b/1.tif", "c/2.tif", "d/.hidden/3.tif", "e/4.tif", "f/g/h/5.tif"})
        touch(root + QLatin1Char('/') + QString::fromLatin1(file));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/c"), root + QStringLiteral("/e/link")));
    for (int i = 0; i < 20; ++i) {
        const QString leaf = root + QStringLiteral("/l%1").arg(i, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(QDir().mkpath(leaf));
        touch(leaf + QStringLiteral("/f.tif"));
    }
    for (const char* folder : {"m", "again", "leaf-again"})
        ASSERT_TRUE(QDir(root).mkpath(QString::fromLatin1(folder)));
    const QByteArray other = QFile::encodeName(root + QStringLiteral("/m"));
    if (::mount("tmpfs", other.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
        return;  // no mounts here: the tree without them
    mounts.points.push_back(other);
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("m/deep")));
    touch(root + QStringLiteral("/m/deep/6.tif"));
    for (const auto& [from, to] : {std::pair{"/a", "/again"}, std::pair{"/c", "/leaf-again"}}) {
        const QByteArray point = QFile::encodeName(root + QString::fromLatin1(to));
        ASSERT_EQ(::mount(QFile::encodeName(root + QString::fromLatin1(from)).constData(),
                          point.constData(), nullptr, MS_BIND, nullptr),
                  0)
            << std::strerror(errno);
        mounts.points.push_back(point);
    }
}

// However a tree is split, its shards together list every folder of one walk once, with the
// same files, and leave out the same folders reached again: on a file system whose link counts
// tell a folder without sub-folders (ext4, here, where the temporary folder lies there) and on
// one whose are not trusted (tmpfs).
TEST(TreeListerTest, ShardsTogetherListEveryFolderOfOneWalkOnce) {
    for (const QString& place : {QDir::tempPath(), QStringLiteral("/dev/shm")}) {
        if (!QFileInfo(place).isDir()) continue;
        QTemporaryDir tree(place + QStringLiteral("/shards-XXXXXX"));
        ASSERT_TRUE(tree.isValid()) << place.toStdString();
        Mounts mounts;
        makeShardedTree(tree.path(), mounts);
        const Walked one = walkShard(tree.path(), std::nullopt);
        ASSERT_GE(one.entries.size(), 28);
        QStringList expected = one.entries;
        expected.sort();
        for (const std::uint32_t count : {2U, 3U, 7U}) {
            QStringList together;
            std::size_t reachedAgain = 0;
            for (std::uint32_t index = 1; index <= count; ++index) {
                const Walked part = walkShard(tree.path(), cli::Shard{index, count});
                together << part.entries;
                reachedAgain += part.reachedAgain;
            }
            together.sort();
            EXPECT_EQ(together, expected) << place.toStdString() << ", " << count << " shards";
            EXPECT_EQ(reachedAgain, one.reachedAgain) << place.toStdString() << ", " << count;
        }
    }
}

// The hash the manual page gives in Python, over the key's bytes as unsigned numbers: bytes of
// 0x80 and above (Latin-1 and UTF-8 names) included.
TEST(ShardTest, AKeyFallsByTheFnv1aHashOfItsBytes) {
    const struct {
        QByteArray key;
        std::uint64_t hash;
        std::uint32_t ofSeven;
    } cases[] = {
        {"", 14695981039346656037ULL, 3},
        {"vol1/box 2", 8462494919753286389ULL, 6},
        {"caf\xe9", 13058461520329532124ULL, 7},
        {"vol1/Stra\xc3\x9f"
         "e/\xc3\xa9t\xc3\xa9",
         12493393222998299746ULL, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cli::shardHash(c.key), c.hash) << c.key.toStdString();
        EXPECT_EQ(cli::shardOf(c.key, 7), c.ofSeven) << c.key.toStdString();
        EXPECT_TRUE((cli::Shard{c.ofSeven, 7}.holds(c.key)));
    }
}

}  // namespace
