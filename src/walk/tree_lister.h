// Lists the folders of a count in report order, ahead of the count: each path given, and with
// recursion the sub-folders below each folder, in sorted order, depth first. A few threads read
// the next folders' listings while the files of the one before are counted, since on a share each
// listing waits a round trip or more; how far ahead is bounded, so that a tree of a million files
// needs no more than a few folders' listings at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>

#include "walk/listing.h"
#include "walk/path_source.h"
#include "walk/shard.h"

namespace cli {

struct TreeOptions {
    bool recursive = false;
    bool oneFileSystem = false;  // stay on each path's own file system
    std::size_t threads = 4;
    std::size_t foldersAhead = 16;       // listings read and not yet taken, at most
    std::size_t namesAhead = 1 << 17;    // their files, at most (one more listing may pass it)
    std::vector<QByteArray> excluded{};  // globs: sub-folders whose names match are left out
    // Whether a folder stays open while its sub-folders wait to be listed; when not (few
    // descriptors), it is opened again for them.
    bool holdFolders = true;
    // Only the folders that fall to this shard, by their path below the path given (the names'
    // bytes joined by "/", empty for the path given itself), give entries; the others are listed
    // for their sub-folders only. A path from a list of paths falls whole to its shard there.
    std::optional<Shard> shard = std::nullopt;
};

class TreeLister {
public:
    // Starts the listing threads, fewer when the system refuses more; throws std::system_error
    // when it refuses every one.
    TreeLister(std::unique_ptr<PathSource> paths, TreeOptions options);
    // Stops and joins the threads, unless abandon() let them go.
    ~TreeLister();
    TreeLister(const TreeLister&) = delete;
    TreeLister& operator=(const TreeLister&) = delete;

    // The next entry in report order, waiting for its listing; none after the last one, or once
    // stopped. A folder reached a second time (a bind mount, the same FOLDER twice) and a folder
    // on another file system under -x are left out with everything below them. For one thread.
    // A folder whose listing the memory left cannot hold is a failure "not enough memory"; throws
    // std::bad_alloc when a listing thread ran out of memory elsewhere, the walk then not whole.
    std::optional<Listing> takeNext();

    // Ends the walk: takeNext() returns none from now on, and the threads end after the listing
    // each is reading. Safe from any thread.
    void stop();

    // Lets the threads go without waiting for them (one may be waiting on a list of paths that a
    // pipe feeds): for a program that ends at once.
    void abandon();

    // The files of the entries listed so far, taken or not.
    std::size_t filesFound() const;

    // Whether every path has been listed.
    bool complete() const;

    // The folders left out so far because they had been reached before.
    std::size_t foldersReachedAgain() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    bool abandoned_ = false;
};

}  // namespace cli
