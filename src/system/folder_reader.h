// Reads the names of the regular files in one folder straight from the file system.
#pragma once

#include <functional>

#include "system/name_list.h"

namespace platform {

class Folder;

// Adds to names, unsorted, every name in the open folder that wanted
// accepts and that is a regular file or a symbolic link to one, or to a target that cannot be
// looked at (which opening it then tells of); never "." and "..", a name that
// begins with "." (hidden), a directory, FIFO, socket, device or dangling link. Opens no file:
// the type comes from the folder listing, and only a link, or an entry whose type the file system
// does not report, is looked up. Returns 0, or the errno value that stopped the reading.
int readRegularFileNames(const Folder& folder, const std::function<bool(const char*)>& wanted,
                         NameList& names);

// What a listing tells of one entry: the listing's own descriptor, to look the name up in, the
// name, and its type as the listing gives it (a dirent d_type; DT_UNKNOWN where the file system
// does not say).
struct ListedEntry {
    int listing;
    const char* name;
    unsigned char type;
};

// Adds to names, unsorted, every name in the open folder that does not begin with "." and that
// keep accepts. Returns 0, or the errno value that stopped the reading.
int readVisibleNames(const Folder& folder, const std::function<bool(const ListedEntry&)>& keep,
                     NameList& names);

}  // namespace platform
