#include "reference_reader.h"

#include <fcntl.h>
#include <unistd.h>

namespace bench {

namespace {

// libtiff's own limit: also what ends a chain that loops.
constexpr std::int64_t kMaxDirectories = 1 << 20;
// Enough for every directory of the generated files; the reader gives up on larger ones.
constexpr std::uint64_t kMaxEntries = 64;

std::uint64_t number(const unsigned char* p, int bytes, bool bigEndian) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[bigEndian ? i : bytes - 1 - i];
    return value;
}

bool readAt(int fd, unsigned char* buffer, int bytes, std::uint64_t offset) {
    return ::pread(fd, buffer, bytes, static_cast<off_t>(offset)) == bytes;
}

std::int64_t walk(int fd) {
    unsigned char header[16];
    if (::pread(fd, header, sizeof header, 0) < 8) return -1;
    const bool bigEndian = header[0] == 'M';
    const bool bigTiff = number(header + 2, 2, bigEndian) == 43;
    const int offsetSize = bigTiff ? 8 : 4;
    const int countSize = bigTiff ? 8 : 2;
    const int entrySize = bigTiff ? 20 : 12;
    std::uint64_t next = number(header + (bigTiff ? 8 : 4), offsetSize, bigEndian);
    std::int64_t directories = 0;
    unsigned char field[8];
    unsigned char entriesAndLink[kMaxEntries * 20 + 8];
    while (next != 0 && directories < kMaxDirectories) {
        if (!readAt(fd, field, countSize, next)) return -1;
        const std::uint64_t entries = number(field, countSize, bigEndian);
        // Every page is an image: it has entries, ImageWidth (256) and ImageLength (257) among
        // them. Read with the link, so the walk still takes two reads a directory.
        if (entries == 0 || entries > kMaxEntries) return -1;
        const int length = static_cast<int>(entries) * entrySize + offsetSize;
        if (!readAt(fd, entriesAndLink, length, next + countSize)) return -1;
        bool width = false;
        bool imageLength = false;
        for (std::uint64_t i = 0; i < entries; ++i) {
            const std::uint64_t tag = number(entriesAndLink + i * entrySize, 2, bigEndian);
            width = width || tag == 256;
            imageLength = imageLength || tag == 257;
        }
        if (!width || !imageLength) return -1;
        next = number(entriesAndLink + length - offsetSize, offsetSize, bigEndian);
        ++directories;
    }
    return directories;
}

}  // namespace

std::int64_t referencePageCount(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    const std::int64_t directories = walk(fd);
    ::close(fd);
    return directories;
}

}  // namespace bench
