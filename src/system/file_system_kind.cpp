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

}  // namespace platform
#endif
