#include "system/folder_reader.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "system/descriptor_wait.h"
#include "system/folder.h"

namespace platform {

namespace {

struct FolderCloser {
    void operator()(DIR* folder) const {
        closedir(folder);
        descriptorReleased();
    }
};

// Whether the entry is a regular file, after following it when it is a link.
bool isRegularFile(const ListedEntry& entry) {
    if (entry.type == DT_REG) return true;
    if (entry.type != DT_LNK && entry.type != DT_UNKNOWN) return false;
    struct stat target;
    // A dangling link, a loop, or a target out of reach is not a file the run could count.
    return fstatat(entry.listing, entry.name, &target, 0) == 0 && S_ISREG(target.st_mode);
}

}  // namespace

int readRegularFileNames(const Folder& folder, const std::function<bool(const char*)>& wanted,
                         NameList& names) {
    return readVisibleNames(
        folder,
        [&wanted](const ListedEntry& entry) { return wanted(entry.name) && isRegularFile(entry); },
        names);
}

int readVisibleNames(const Folder& folder, const std::function<bool(const ListedEntry&)>& keep,
                     NameList& names) {
    // The listing gets a descriptor of its own, which closedir closes; the folder stays open.
    const int descriptor = openWaitingForDescriptors([&] { return dup(folder.descriptor()); });
    if (descriptor < 0) return errno;
    const std::unique_ptr<DIR, FolderCloser> listing(fdopendir(descriptor));
    if (!listing) {
        const int failure = errno;
        close(descriptor);
        return failure;
    }
    // The copy shares the folder's reading position, which an earlier reading left at its end.
    rewinddir(listing.get());
    for (;;) {
        errno = 0;  // readdir reports an error only through errno
        const dirent* entry = readdir(listing.get());
        if (!entry) return errno;
        if (entry->d_name[0] == '.') continue;
        if (keep({descriptor, entry->d_name, entry->d_type})) names.add(entry->d_name);
    }
}

}  // namespace platform
