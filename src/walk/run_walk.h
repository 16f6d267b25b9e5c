// The count's one walk for the engine: the files of every entry of the tree lister one after
// the other, across folder boundaries, so that counting ahead goes on from one folder into the
// next. Entries are taken from the lister as the engine or the report reaches them, and dropped
// once reported.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "engine/walk_files.h"
#include "walk/listing.h"
#include "walk/tree_lister.h"

namespace cli {

class RunWalk {
public:
    explicit RunWalk(TreeLister& lister) : lister_(lister) {}

    // The entry at ordinal (0: the first of the walk), taken from the lister when not yet taken;
    // nullptr past the last one. ordinal must not be one released.
    const Listing* entry(std::size_t ordinal);

    // The index in the walk of the first file of the entry at ordinal (taken already).
    std::size_t firstIndex(std::size_t ordinal) const;

    // The walk's file at index, taking entries as far as it lies; none past the walk's end.
    std::optional<engine::WalkFile> at(std::size_t index);

    // Whether the walk holds at least count files as far as it is known, without reading more:
    // a walk that has more to read may.
    bool mayHold(std::size_t count) const { return nextFirst_ >= count || !ended_; }

    // Drops the entries up to ordinal, which neither the report nor the engine asks for again.
    void releaseThrough(std::size_t ordinal);

private:
    struct Entry {
        Listing listing;
        std::size_t first = 0;
    };

    bool takeOne();

    TreeLister& lister_;
    std::deque<Entry> entries_;
    std::size_t released_ = 0;   // ordinal of entries_.front()
    std::size_t nextFirst_ = 0;  // index of the first file after those taken
    bool ended_ = false;
};

// What the engine is handed: the walk, asked on the loading thread.
class RunWalkFiles : public engine::WalkFiles {
public:
    explicit RunWalkFiles(RunWalk& walk) : walk_(walk) {}
    std::optional<engine::WalkFile> at(std::size_t index) override { return walk_.at(index); }
    // Never waits for the next folder's listing or the next path of a list: the engine asks at
    // the start of the walk.
    bool holdsAtLeast(std::size_t count) override { return walk_.mayHold(count); }

private:
    RunWalk& walk_;
};

}  // namespace cli
