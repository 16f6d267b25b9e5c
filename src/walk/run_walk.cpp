/*
 * Lays the lister's entries end to end as one run of file indexes, kept in a queue that entries
 * leave as they are released. entry() and at() both pull through takeOne(), so what one has read
 * ahead serves the other. Ordinals are shifted by released_ to find their place in the queue; file
 * indexes are never renumbered.
 */
#include "walk/run_walk.h"

#include <algorithm>

namespace cli {

bool RunWalk::takeOne() {
    if (ended_) return false;
    std::optional<Listing> listing = lister_.takeNext();
    if (!listing) {
        ended_ = true;
        return false;
    }
    // Read before the move below, which may leave the listing without its files.
    const std::size_t count = listing->fileCount();
    entries_.push_back({std::move(*listing), nextFirst_});
    nextFirst_ += count;
    return true;
}

const Listing* RunWalk::entry(std::size_t ordinal) {
    while (ordinal >= released_ + entries_.size()) {
        if (!takeOne()) return nullptr;
    }
    return &entries_[ordinal - released_].listing;
}

std::size_t RunWalk::firstIndex(std::size_t ordinal) const {
    return entries_[ordinal - released_].first;
}

std::optional<engine::WalkFile> RunWalk::at(std::size_t index) {
    while (index >= nextFirst_) {
        if (!takeOne()) return std::nullopt;
    }
    // The last entry that begins at or before index and holds files holds it.
    auto it = std::upper_bound(entries_.begin(), entries_.end(), index,
                               [](std::size_t i, const Entry& e) { return i < e.first; });
    // Counts 3, 0, 2 give firsts 0, 3, 3: index 3 stops at the third entry, offset 0.
    while (it != entries_.begin()) {
        --it;
        const std::size_t count = it->listing.fileCount();
        if (count > 0 && index < it->first + count) {
            return it->listing.fileAt(index - it->first);
        }
    }
    return std::nullopt;  // released already: not asked for by the rules of the walk
}

void RunWalk::releaseThrough(std::size_t ordinal) {
    while (!entries_.empty() && released_ <= ordinal) {
        entries_.pop_front();
        ++released_;
    }
}

}  // namespace cli
