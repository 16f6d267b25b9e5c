#include "platform/sub_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/folder.h"

namespace platform {

namespace {

struct ListingCloser {
    void operator()(DIR* listing) const { closedir(listing); }
};

// Whether the entry is a folder, without following it when it is a link.
bool isFolder(DIR* listing, const dirent& entry) {
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_UNKNOWN) return false;
    struct stat status;
    return fstatat(dirfd(listing), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(status.st_mode);
}

}  // namespace

int readSubFolderNames(const Folder& folder, NameList& names) {
    // The listing gets a descriptor of its own, which closedir closes; the folder stays open.
    const int descriptor = dup(folder.descriptor());
    if (descriptor < 0) return errno;
    const std::unique_ptr<DIR, ListingCloser> listing(fdopendir(descriptor));
    if (!listing) {
        const int failure = errno;
        close(descriptor);
        return failure;
    }
    for (;;) {
        errno = 0;  // readdir reports an error only through errno
        const dirent* entry = readdir(listing.get());
        if (!entry) return errno;
        if (entry->d_name[0] == '.') continue;
        if (isFolder(listing.get(), *entry)) names.add(entry->d_name);
    }
}

int identify(const Folder& folder, FolderIdentity& identity) {
    struct stat status;
    if (fstat(folder.descriptor(), &status) != 0) return errno;
    identity = {static_cast<std::uint64_t>(status.st_dev),
                static_cast<std::uint64_t>(status.st_ino)};
    return 0;
}

}  // namespace platform
