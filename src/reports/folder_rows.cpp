#include "reports/folder_rows.h"

#include <utility>

namespace cli {
namespace {

TreeCounts own(const FolderRow& row) {
    return {row.files, row.pages, row.errors};
}

void addTo(TreeCounts& to, const TreeCounts& counts) {
    to.files += counts.files;
    to.pages += counts.pages;
    to.errors += counts.errors;
}

}  // namespace

FolderRows::FolderRows(std::optional<int> foldDepth, bool treeTotals,
                       std::function<void(const FolderRow&)> write)
    : foldDepth_(foldDepth), treeTotals_(treeTotals), write_(std::move(write)) {}

void FolderRows::add(FolderRow row, int depth) {
    if (foldDepth_ && depth > *foldDepth_) {
        // Its ancestor at the fold depth is the last row held at that depth.
        for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
            if (it->depth == *foldDepth_) {
                fold(*it, row);
                return;
            }
        }
        // That ancestor was left out (reached before): the row stands on its own.
    }
    closeDownTo(depth);
    if (!treeTotals_ && !(foldDepth_ && depth == *foldDepth_)) {
        write_(row);
        return;
    }
    open_.push_back({std::move(row), depth, {}, {}});
}

void FolderRows::finish() {
    closeDownTo(0);
}

// Writes the rows held at depth or deeper, the deepest first, each adding its tree to the row
// above it.
void FolderRows::closeDownTo(int depth) {
    while (!open_.empty() && open_.back().depth >= depth) {
        Open done = std::move(open_.back());
        open_.pop_back();
        if (treeTotals_) {
            TreeCounts tree = own(done.row);
            addTo(tree, done.below);
            done.row.tree = tree;
            if (!open_.empty()) addTo(open_.back().below, tree);
            if (!done.row.paper.lines().empty() || !done.paperBelow.lines().empty()) {
                PaperTally paper = done.row.paper;
                paper.add(done.paperBelow);
                if (!open_.empty()) open_.back().paperBelow.add(paper);
                done.row.treePaper = std::move(paper);
            }
        }
        if (done.unreadBelow > 0 && done.row.read && done.row.error.isEmpty())
            done.row.error =
                QString::fromUtf8(counted(done.unreadBelow, "sub-folder", "sub-folders")) +
                QStringLiteral(" could not be read");
        write_(done.row);
    }
}

void FolderRows::fold(Open& into, const FolderRow& row) {
    into.row.files += row.files;
    into.row.pages += row.pages;
    into.row.errors += row.errors;
    into.row.otherImages += row.otherImages;
    into.row.rejected += row.rejected;
    into.row.paper.add(row.paper);
    if (!row.read) ++into.unreadBelow;
}

}  // namespace cli
