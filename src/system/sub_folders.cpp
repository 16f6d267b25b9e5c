/*
 * Tells folders from other entries and identifies them through stat calls relative to open
 * descriptors, so no full path is resolved again. identify and lookUp build the identity from the
 * same two fields, so a looked-up entry compares equal to the same folder once opened. Both write
 * their result only after the call succeeds.
 */
#include "system/sub_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "system/folder.h"
#include "system/folder_reader.h"

namespace platform {

namespace {

// Whether the entry is a folder, without following it when it is a link.
bool isFolder(const ListedEntry& entry) {
    if (entry.type == DT_DIR) return true;
    if (entry.type != DT_UNKNOWN) return false;
    struct stat status;
    // An entry that vanished since it was listed fails here and counts as no folder, not as an
    // error.
    return fstatat(entry.listing, entry.name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(status.st_mode);
}

}  // namespace

int readSubFolderNames(const Folder& folder, NameList& names) {
    return readVisibleNames(folder, isFolder, names);
}

int identify(const Folder& folder, FolderIdentity& identity) {
    struct stat status;
    if (fstat(folder.descriptor(), &status) != 0) return errno;
    identity = {static_cast<std::uint64_t>(status.st_dev),
                static_cast<std::uint64_t>(status.st_ino)};
    return 0;
}

int lookUp(const Folder& parent, const char* name, SubFolderLook& look) {
    struct stat status;
    if (fstatat(parent.descriptor(), name, &status, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    look.identity = {static_cast<std::uint64_t>(status.st_dev),
                     static_cast<std::uint64_t>(status.st_ino)};
    look.links = static_cast<std::uint64_t>(status.st_nlink);
    // For a symbolic link this is false even when it leads to a folder, since the status is the
    // link's own.
    look.folder = S_ISDIR(status.st_mode);
    return 0;
}

}  // namespace platform
