// The rows of a folders report from the folders in the order they are counted: as they are,
// folded at a depth (-s, --max-depth), and with their sub-trees' totals.
#include "reports/folder_rows.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Counted {
    const char* folder;
    int depth;
    std::int64_t files;
    std::int64_t pages;
    bool read = true;
};

// a(1) a/b(2) a/b/c(4) a/d(8, unreadable) e(16): files = pages, so each sum names its folders.
const std::vector<Counted> kTree{{"a", 0, 1, 1},
                                 {"a/b", 1, 2, 2},
                                 {"a/b/c", 2, 4, 4},
                                 {"a/d", 1, 0, 0, false},
                                 {"e", 0, 16, 16}};

// Each row as "folder files [tree files] (error)".
std::vector<std::string> rowsOf(std::optional<int> foldDepth, bool tree) {
    std::vector<std::string> rows;
    cli::FolderRows folderRows(foldDepth, tree, [&](const cli::FolderRow& row) {
        std::string text = row.folder.toStdString() + ' ' + std::to_string(row.files);
        if (row.tree) text += ' ' + std::to_string(row.tree->files);
        if (!row.error.isEmpty()) text += " (" + row.error.toStdString() + ')';
        rows.push_back(text);
    });
    for (const Counted& counted : kTree) {
        cli::FolderRow row{QString::fromUtf8(counted.folder), counted.files, counted.pages, 0};
        row.read = counted.read;
        if (!counted.read) row.error = QStringLiteral("Permission denied");
        folderRows.add(row, counted.depth);
    }
    folderRows.finish();
    return rows;
}

TEST(FolderRowsTest, AsTheyAreFoldedAndWithTreeTotals) {
    using Rows = std::vector<std::string>;
    EXPECT_EQ(rowsOf(std::nullopt, false),
              (Rows{"a 1", "a/b 2", "a/b/c 4", "a/d 0 (Permission denied)", "e 16"}));
    // -s: a row per FOLDER, which names the sub-folder it could not read.
    EXPECT_EQ(rowsOf(0, false), (Rows{"a 7 (1 sub-folder could not be read)", "e 16"}));
    EXPECT_EQ(rowsOf(1, false), (Rows{"a 1", "a/b 6", "a/d 0 (Permission denied)", "e 16"}));
    // Each row after its sub-folders', when its tree is known.
    EXPECT_EQ(rowsOf(std::nullopt, true),
              (Rows{"a/b/c 4 4", "a/b 2 6", "a/d 0 0 (Permission denied)", "a 1 7", "e 16 16"}));
    EXPECT_EQ(rowsOf(1, true),
              (Rows{"a/b 6 6", "a/d 0 0 (Permission denied)", "a 1 7", "e 16 16"}));
}

// A summary holds its sub-tree's other images and rejected files too, not only its own.
TEST(FolderRowsTest, AFoldedRowSumsOtherImagesAndRejectedFiles) {
    std::vector<cli::FolderRow> written;
    cli::FolderRows folderRows(0, false,
                               [&](const cli::FolderRow& row) { written.push_back(row); });
    for (const Counted& counted : kTree) {
        cli::FolderRow row{QString::fromUtf8(counted.folder), counted.files, counted.pages, 0};
        row.otherImages = counted.files * 10;
        row.rejected = counted.files;
        folderRows.add(row, counted.depth);
    }
    folderRows.finish();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].otherImages, 70);
    EXPECT_EQ(written[0].rejected, 7);
    EXPECT_EQ(written[1].otherImages, 160);
}

}  // namespace
