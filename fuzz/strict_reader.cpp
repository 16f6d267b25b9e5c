/*
 * Walks the chain of directories of a TIFF held in memory and counts the images that are pages,
 * giving up with no result at the first thing out of order. Bytes does the bounds checks and reads
 * numbers in the file's byte order. Its number() checks nothing, so each range is tested before it
 * is read. A directory is judged whole before the link behind its entries is followed.
 */
#include "strict_reader.h"

#include <set>

namespace fuzz {

namespace {

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size, bool bigEndian)
        : data_(data), size_(size), bigEndian_(bigEndian) {}

    // Whether the `length` bytes at offset lie within the data.
    bool has(std::uint64_t offset, std::uint64_t length) const {
        // Subtracting only after the first test keeps the sum from wrapping for offsets near 2^64.
        // In 100 bytes, has(98, 4) fails because 4 > 2.
        return offset <= size_ && length <= size_ - offset;
    }

    // The number of `length` bytes at offset, which has() must allow.
    std::uint64_t number(std::uint64_t offset, int length) const {
        std::uint64_t value = 0;
        // Takes the most significant byte first: the little-endian bytes 2A 00 are read from the
        // second back to the first, giving 42.
        for (int i = 0; i < length; ++i)
            value = value << 8 | data_[offset + (bigEndian_ ? i : length - 1 - i)];
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    bool bigEndian_;
};

}  // namespace

std::optional<std::int64_t> strictPageCount(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return std::nullopt;
    const bool bigEndian = data[0] == 'M' && data[1] == 'M';
    if (!bigEndian && !(data[0] == 'I' && data[1] == 'I')) return std::nullopt;
    const Bytes bytes(data, size, bigEndian);
    const std::uint64_t version = bytes.number(2, 2);
    if (version != 42 && version != 43) return std::nullopt;
    const bool big = version == 43;
    const int countSize = big ? 8 : 2;
    const int entrySize = big ? 20 : 12;
    const int offsetSize = big ? 8 : 4;
    if (!bytes.has(0, big ? 16 : 8)) return std::nullopt;
    if (big && (bytes.number(4, 2) != 8 || bytes.number(6, 2) != 0)) return std::nullopt;

    std::uint64_t next = bytes.number(big ? 8 : 4, offsetSize);
    if (next == 0) return std::nullopt;
    std::set<std::uint64_t> seen;
    std::int64_t images = 0;
    std::int64_t pages = 0;
    while (next != 0) {
        if (!seen.insert(next).second) return std::nullopt;  // a loop
        if (!bytes.has(next, countSize)) return std::nullopt;
        const std::uint64_t entries = bytes.number(next, countSize);
        // The cap also keeps the product below from overflowing: 65,535 entries of 20 bytes stay
        // under 2 MB.
        if (entries == 0 || entries > 0xFFFF) return std::nullopt;
        const std::uint64_t first = next + countSize;
        if (!bytes.has(first, entries * entrySize + offsetSize)) return std::nullopt;
        // The first entry of each: 0 absent, 1 one unsigned integer other than 0, 2 anything else.
        int width = 0;
        int length = 0;
        bool marked = false;
        bool seenNew = false;
        bool seenOld = false;
        for (std::uint64_t i = 0; i < entries; ++i) {
            const std::uint64_t entry = first + i * entrySize;
            const std::uint64_t tag = bytes.number(entry, 2);
            const std::uint64_t type = bytes.number(entry + 2, 2);
            const std::uint64_t count = bytes.number(entry + 4, big ? 8 : 4);
            const int valueSize = type == 1    ? 1
                                  : type == 3  ? 2
                                  : type == 4  ? 4
                                  : type == 16 ? 8
                                               : 0;
            const bool one = valueSize != 0 && valueSize <= offsetSize && count == 1;
            // A value shorter than its field sits at the field's start in both byte orders, so
            // only valueSize bytes are read from there.
            const std::uint64_t value = one ? bytes.number(entry + (big ? 12 : 8), valueSize) : 0;
            if ((tag == 256 && width == 0) || (tag == 257 && length == 0)) {
                (tag == 256 ? width : length) = one && value != 0 ? 1 : 2;
            }
            // The tag counts as seen before its value is judged, so an unusable first entry still
            // shuts out later ones.
            if ((tag == 254 && !seenNew) || (tag == 255 && !seenOld)) {
                (tag == 254 ? seenNew : seenOld) = true;
                if (!one) continue;
                marked = marked || (tag == 254 ? (value & 5) != 0 : value == 2);
            }
        }
        if (width != 1 || length != 1) return std::nullopt;
        next = bytes.number(first + entries * entrySize, offsetSize);
        ++images;
        if (!marked) ++pages;
    }
    return pages == 0 && images > 0 ? 1 : pages;
}

}  // namespace fuzz
