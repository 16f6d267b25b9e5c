// The tree lister over real folders: the report's order (sorted, depth first) whatever the
// threads and however far ahead they list, what is left out, and a stop in the middle.
#include "cli/tree_lister.h"

#include <functional>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/qstring_printer.h"

namespace {

using cli::Listing;
using cli::TreeLister;
using cli::TreeOptions;

void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Every entry's path, with the number of files of a folder, in the lister's order.
QStringList walk(const QString& root, TreeOptions options) {
    TreeLister lister(cli::makePathSource({root}, std::nullopt, false), options);
    QStringList entries;
    while (const std::optional<Listing> listing = lister.takeNext()) {
        entries << listing->path + QLatin1Char(' ') + QString::number(listing->fileCount());
    }
    EXPECT_TRUE(lister.complete());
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
    EXPECT_EQ(file->fileName, QStringLiteral("named.txt"));
    EXPECT_EQ(file->parentPath, tree.path());
    const std::optional<Listing> missing = lister.takeNext();
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind, Listing::Kind::Failure);
    EXPECT_EQ(missing->reason, QStringLiteral("No such file or directory"));
    EXPECT_FALSE(lister.takeNext());
}

}  // namespace
