// Which file an open file is, and the state it was in.
#pragma once

#include <cstdint>

namespace platform {

// Which file it is and the state it was in. Two looks at the same name that see equal identities
// saw the same file, unchanged as far as the system tells (size, and the times of the last
// change of its content and of its inode, in ns).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

}  // namespace platform
