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

// How many times a call interrupted by a signal (a share's, under FUSE) is made again.
constexpr int kInterruptedRetries = 100;

// Whether the entry is a regular file, after following it when it is a link, or may be one: a
// link whose target cannot be looked at (a folder it lies in is locked, the share fails) is
// kept, so that opening it tells why it cannot be counted instead of its being left out unseen.
bool isRegularFile(const ListedEntry& entry) {
    if (entry.type == DT_REG) return true;
    if (entry.type != DT_LNK && entry.type != DT_UNKNOWN) return false;
    struct stat target;
    for (int attempt = 0;; ++attempt) {
        if (fstatat(entry.listing, entry.name, &target, 0) == 0) return S_ISREG(target.st_mode);
        if (errno != EINTR || attempt == kInterruptedRetries) break;
    }
    // A dangling link or a loop leads to no file at all.
    return errno != ENOENT && errno != ENOTDIR && errno != ELOOP;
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
    for (int interrupted = 0;;) {
        errno = 0;  // readdir reports an error only through errno
        const dirent* entry = readdir(listing.get());
        // Interrupted, the reading goes on from where it was.
        if (!entry && errno == EINTR && ++interrupted <= kInterruptedRetries) continue;
        if (!entry) return errno;
        if (entry->d_name[0] == '.') continue;
        if (keep({descriptor, entry->d_name, entry->d_type})) names.add(entry->d_name);
    }
}

}  // namespace platform
