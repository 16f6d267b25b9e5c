// What kind of file system holds a folder, as far as the time to read a file depends on it.
#pragma once

namespace platform {

class Folder;

// Whether the open folder lies on a network file system (NFS, SMB, AFS, Ceph, 9P...) or one served
// by a program through FUSE (sshfs, say): there every open and read of a file waits on a server.
// False when the system cannot say, or where it is not known how to ask it.
bool isOnNetworkOrFuse(const Folder& folder);

// Whether a file system of this type (statfs's f_type on Linux) is a network or FUSE one.
bool isNetworkOrFuseType(unsigned int type);

// Whether the open folder's file system keeps every folder's link count at 2 plus its
// sub-folders (its own name, its ".", and each sub-folder's ".."), so that a count of 2 says
// that a folder has none. Only kinds known to keep it (ext2/3/4, XFS); not Btrfs (always 1),
// network and FUSE file systems (whatever the server says), nor a kind not known here. False
// when the system cannot say.
bool linksCountSubFolders(const Folder& folder);

// The same for a file system of this type (statfs's f_type on Linux).
bool linksCountSubFoldersType(unsigned int type);

}  // namespace platform
