#include "system/file_system_kind.h"

#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>

#include "system/folder.h"

namespace platform {

bool isOnNetworkOrFuse(const Folder& folder) {
    struct statfs status {};
    if (::fstatfs(folder.descriptor(), &status) != 0) return false;
    // f_type's width differs between architectures; the magic numbers are 32-bit.
    return isNetworkOrFuseType(static_cast<unsigned int>(status.f_type));
}

bool isNetworkOrFuseType(unsigned int type) {
    switch (type) {
        case NFS_SUPER_MAGIC:
        case SMB_SUPER_MAGIC:
        case CIFS_SUPER_MAGIC:
        case SMB2_SUPER_MAGIC:
        case AFS_SUPER_MAGIC:
        case AFS_FS_MAGIC:
        case CEPH_SUPER_MAGIC:
        case CODA_SUPER_MAGIC:
        case NCP_SUPER_MAGIC:
        case V9FS_MAGIC:
        case FUSE_SUPER_MAGIC:
            return true;
        default:
            return false;
    }
}

bool linksCountSubFolders(const Folder& folder) {
    struct statfs status {};
    if (::fstatfs(folder.descriptor(), &status) != 0) return false;
    return linksCountSubFoldersType(static_cast<unsigned int>(status.f_type));
}

bool linksCountSubFoldersType(unsigned int type) {
    // ext2, ext3 and ext4 share one magic number. tmpfs keeps the count too, but nothing is
    // gained there that would be worth a folder missed on a kernel that did otherwise.
    return type == EXT4_SUPER_MAGIC || type == XFS_SUPER_MAGIC;
}

}  // namespace platform
#else
namespace platform {

class Folder;

// Windows would ask GetDriveTypeW for DRIVE_REMOTE; until then the slow loads tell.
bool isOnNetworkOrFuse(const Folder&) {
    return false;
}

bool isNetworkOrFuseType(unsigned int) {
    return false;
}

bool linksCountSubFolders(const Folder&) {
    return false;
}

bool linksCountSubFoldersType(unsigned int) {
    return false;
}

}  // namespace platform
#endif
