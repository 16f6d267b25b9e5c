// The rows of a folders report from the rows of the folders in the order they are counted, each
// with its depth below its FOLDER: as they are; folded into their ancestor at a depth (-s,
// --max-depth), that row then holding its whole sub-tree; or, with --totals=tree, each with the
// totals of its sub-tree, written after its sub-folders' rows (as du writes them), since only
// then are they known. Holds no more than one row per level of the tree.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "reports/report_writer.h"

namespace cli {

class FolderRows {
public:
    // foldDepth: rows below it go into their ancestor at that depth. write: called with each
    // row of the report, in order.
    FolderRows(std::optional<int> foldDepth, bool treeTotals,
               std::function<void(const FolderRow&)> write);

    // The next folder counted (or not read), depth levels below its FOLDER.
    void add(FolderRow row, int depth);

    // Writes the rows still held: after the last folder, or at an interrupt, when each has what
    // was counted of it.
    void finish();

private:
    struct Open {
        FolderRow row;
        int depth = 0;
        TreeCounts below;              // the trees of its sub-folders' rows written so far
        PaperTally paperBelow;         // and their pages, for the bill
        std::int64_t unreadBelow = 0;  // folded sub-folders that could not be read
    };

    void closeDownTo(int depth);
    void fold(Open& into, const FolderRow& row);

    const std::optional<int> foldDepth_;
    const bool treeTotals_;
    const std::function<void(const FolderRow&)> write_;
    std::vector<Open> open_;  // the rows not written yet, a folder before its sub-folders
};

}  // namespace cli
