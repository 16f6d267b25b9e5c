// Each file once per count: a file is known by its bare name in its folder, and a folder by its
// file system and inode, so a path named twice, "a/../a/x.tif" beside "a/x.tif", a file named
// and also reached through its folder, and a folder reached through a bind mount are one file.
// A second name of a file (a hard link) is a file of its own, as the window counts it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include <QByteArray>

#include "system/sub_folders.h"
#include "walk/listing.h"

namespace cli {

class RepeatFilter {
public:
    // Whether the file named directly (name in the folder known as folder) is counted here for
    // the first time: it was neither named before nor a file of a folder counted before.
    // A zero identity (not known) is always a first time.
    bool firstNamed(const platform::FolderIdentity& folder, const QByteArray& name);

    // Notes that a folder's files are counted from here on.
    void folderCounted(const platform::FolderIdentity& folder);

    // Whether the file of a folder being counted is counted for the first time, not having been
    // named directly before. Costs nothing while no file has been named directly.
    bool firstInFolder(const platform::FolderIdentity& folder, const QByteArray& name);

    // The same for an entry of the walk (a file named directly, a folder), with what the other
    // shards of a split count counted before it: the files of its folder, files named directly.
    bool firstNamed(const Listing& file);
    void folderCounted(const Listing& folder);

    // Whether any file has been named directly so far.
    bool anyNamed() const { return !named_.empty(); }

    // The files left out because they had been counted already.
    std::size_t repeats() const { return repeats_; }

private:
    using Key = std::pair<platform::FolderIdentity, std::string>;

    std::set<platform::FolderIdentity> folders_;
    std::set<Key> named_;
    std::size_t repeats_ = 0;
};

}  // namespace cli
