// The sub-folders of an open folder, for a walk down a tree: their names, and which folder an
// open one is, so that a folder reached twice (a bind mount) is walked once.
#pragma once

#include <compare>
#include <cstdint>

#include "system/name_list.h"

namespace platform {

class Folder;

// Which folder an open one is: its file system and its inode there.
struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    // Zero where it could not be told.
    bool known() const { return device != 0 || inode != 0; }

    friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
    // An order, so that identities key sets and maps.
    friend auto operator<=>(const FolderIdentity&, const FolderIdentity&) = default;
};

// Adds to names, unsorted, every name in the open folder that is a folder itself; never "." and
// "..", a name that begins with "." (hidden), or a symbolic link, whatever it leads to. Only an
// entry whose type the file system does not report is looked up. Returns 0, or the errno value
// that stopped the reading.
int readSubFolderNames(const Folder& folder, NameList& names);

// Sets identity to that of the open folder; returns 0, or the errno value why it is not known.
int identify(const Folder& folder, FolderIdentity& identity);

// What the entry `name` of an open folder is, looked up without opening it and without following
// it when it is a link: the same device and inode that opening it would give (a folder mounted
// over it included), and its link count.
struct SubFolderLook {
    FolderIdentity identity;
    std::uint64_t links = 0;
    bool folder = false;
};

// Sets look to what `name` (a bare name) in parent is; returns 0, or the errno value why it
// cannot be looked up.
int lookUp(const Folder& parent, const char* name, SubFolderLook& look);

}  // namespace platform
