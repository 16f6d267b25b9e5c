#include "imaging/page_extents.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "imaging/file_source.h"

namespace imaging {

namespace {

// The field of the check that a tag holds, or kFields for one it does not read.
PageExtents::Field fieldOf(std::uint64_t tag) {
    switch (tag) {
        case 256:
            return PageExtents::kWidth;
        case 258:
            return PageExtents::kBits;
        case 259:
            return PageExtents::kCompression;
        case 257:
            return PageExtents::kLength;
        case 273:
            return PageExtents::kStripOffsets;
        case 277:
            return PageExtents::kSamples;
        case 278:
            return PageExtents::kRowsPerStrip;
        case 279:
            return PageExtents::kStripByteCounts;
        case 284:
            return PageExtents::kPlanar;
        case 322:
            return PageExtents::kTileWidth;
        case 323:
            return PageExtents::kTileLength;
        case 324:
            return PageExtents::kTileOffsets;
        case 325:
            return PageExtents::kTileByteCounts;
        default:
            return PageExtents::kFields;
    }
}

// Callers wrap the result in a QLatin1String, which does not copy the text, so each result must be
// a literal that outlives the call.
const char* fieldName(PageExtents::Field field) {
    switch (field) {
        case PageExtents::kStripOffsets:
            return "StripOffsets";
        case PageExtents::kStripByteCounts:
            return "StripByteCounts";
        case PageExtents::kTileOffsets:
            return "TileOffsets";
        case PageExtents::kTileByteCounts:
            return "TileByteCounts";
        case PageExtents::kRowsPerStrip:
            return "RowsPerStrip";
        case PageExtents::kTileWidth:
            return "TileWidth";
        case PageExtents::kTileLength:
            return "TileLength";
        default:
            return "a field";
    }
}

// The size of one value of a TIFF field type that can hold offsets and counts; 0 for others.
int numberSize(std::uint16_t type) {
    // BYTE has a size here for scalar(), which accepts it; checkArray() turns down sizes below 2,
    // so arrays hold values of 2, 4 or 8 bytes.
    switch (type) {
        case 1:
            return 1;  // BYTE
        case 3:
            return 2;  // SHORT
        case 4:
            return 4;  // LONG
        case 13:
            return 4;  // IFD
        case 16:
            return 8;  // LONG8
        case 18:
            return 8;  // IFD8
        default:
            return 0;
    }
}

// The offsets and byte counts of a page are read at most 64 KiB at a time.
constexpr std::uint64_t kBufferSize = 64 * 1024;

// The number of `size` bytes (2, 4 or 8) at p: readNumber, without its loop, for the many
// offsets and byte counts of a page.
inline std::uint64_t arrayValue(const unsigned char* p, int size, bool bigEndian) {
    // The bytes 01 02 give 258 in a big-endian file and 513 in a little-endian one.
    if (size == 2) {
        return bigEndian ? static_cast<std::uint64_t>(p[0]) << 8 | p[1]
                         : static_cast<std::uint64_t>(p[1]) << 8 | p[0];
    }
    if (size == 4) {
        std::uint32_t v;
        // Copied rather than read through a cast pointer: an array can start at any byte of the
        // file, so p need not be aligned.
        std::memcpy(&v, p, 4);
        // Swaps only when the file's byte order differs from the machine's.
        if (bigEndian != (std::endian::native == std::endian::big)) v = __builtin_bswap32(v);
        return v;
    }
    if (size == 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        if (bigEndian != (std::endian::native == std::endian::big)) v = __builtin_bswap64(v);
        return v;
    }
    return readNumber(p, size, bigEndian);
}

// A count of strips or tiles ceil(a / b), for b > 0.
std::uint64_t partsOf(std::uint64_t a, std::uint64_t b) {
    // Adding b - 1 before dividing could wrap for a large a; the remainder test cannot. For 1000
    // and 256 this is 3 + 1 = 4.
    return a / b + (a % b != 0 ? 1 : 0);
}

}  // namespace

QString withThousands(std::uint64_t number) {
    QString digits = QString::number(number);
    // Works from the right, so an insertion never shifts the positions still to come: 1234567
    // becomes 1234,567 (at 4), then 1,234,567 (at 1). Stopping at 0 keeps a three-digit number
    // from starting with a comma.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
    return digits;
}

PageExtents::PageExtents(FileSource& file, const TiffHeader& header)
    : file_(file), header_(header) {}

PageExtents::~PageExtents() = default;

void PageExtents::startPage() {
    // Only the flag is reset; type, count and value still hold the previous page's data, so
    // whoever reads an entry must test present first. Without the reset, a page of strips after a
    // tiled one would be taken for tiled.
    for (Entry& entry : entries_) entry.present = false;
}

void PageExtents::entry(const unsigned char* field) {
    const Field known = fieldOf(readNumber(field, 2, header_.bigEndian));
    if (known == kFields) return;
    Entry& entry = entries_[known];
    if (entry.present) return;  // the first of a field given twice counts, as everywhere
    entry.present = true;
    entry.type = static_cast<std::uint16_t>(readNumber(field + 2, 2, header_.bigEndian));
    const int countSize = header_.bigTiff ? 8 : 4;
    entry.count = readNumber(field + 4, countSize, header_.bigEndian);
    std::memcpy(entry.value, field + 4 + countSize, static_cast<std::size_t>(header_.offsetSize()));
}

void PageExtents::checkPage(std::int64_t page) {
    if (damage_) return;
    damage_ = check(page);
}

// Tells three cases apart: an absent field gives the fallback, an unusable one gives nullopt, and
// otherwise the first value is returned. A count above 1 is not an error here.
std::optional<std::uint64_t> PageExtents::scalar(Field field, std::uint64_t fallback) const {
    const Entry& entry = entries_[field];
    if (!entry.present) return fallback;
    const int size = numberSize(entry.type);
    // A value of 8 bytes is held in the entry only in BigTIFF; a page's sizes fit in 32 bits.
    if (size == 0 || size > header_.offsetSize() || entry.count == 0) return std::nullopt;
    // TIFF puts a short value in the first bytes of the value field in either byte order, so
    // reading size bytes from its start is right for both.
    const std::uint64_t value = readNumber(entry.value, size, header_.bigEndian);
    if (value > 0xFFFFFFFFu) return std::nullopt;
    return value;
}

std::optional<QString> PageExtents::check(std::int64_t page) {
    // Made only for a failure: a page that passes costs no text.
    const auto where = [page] { return QStringLiteral("page %1: ").arg(page); };
    const auto width = scalar(kWidth, 0);
    const auto length = scalar(kLength, 0);
    const auto samples = scalar(kSamples, 1);
    const auto planar = scalar(kPlanar, 1);
    if (!width || !length) return where() + QStringLiteral("its image size is not a number");
    if (!samples || *samples == 0) return where() + QStringLiteral("SamplesPerPixel is not valid");
    if (*width == 0 || *length == 0) {
        return where() + QStringLiteral("the image has no pixels (%1 x %2)")
                             .arg(withThousands(*width), withThousands(*length));
    }
    // Separate planes: each sample has strips or tiles of its own, plane after plane.
    const std::uint64_t planes = planar == 2u ? *samples : 1;

    const bool tiled = entries_[kTileWidth].present || entries_[kTileLength].present;
    std::uint64_t needed = 0;
    std::uint64_t partWidth = *width;
    std::uint64_t rowsPerPart = 0;
    if (tiled) {
        const auto tileWidth = scalar(kTileWidth, 0);
        const auto tileLength = scalar(kTileLength, 0);
        for (const auto& [value, field] :
             {std::pair{tileWidth, kTileWidth}, {tileLength, kTileLength}}) {
            if (!value || *value == 0) {
                return where() +
                       QStringLiteral("%1 is missing or 0").arg(QLatin1String(fieldName(field)));
            }
        }
        partWidth = *tileWidth;
        rowsPerPart = *tileLength;
        if (__builtin_mul_overflow(partsOf(*width, *tileWidth), partsOf(*length, *tileLength),
                                   &needed) ||
            __builtin_mul_overflow(needed, planes, &needed)) {
            needed = UINT64_MAX;
        }
    } else {
        const auto rowsPerStrip = scalar(kRowsPerStrip, 0xFFFFFFFFu);
        if (!rowsPerStrip || *rowsPerStrip == 0) {
            return where() + QStringLiteral("RowsPerStrip is not valid");
        }
        rowsPerPart = std::min(*rowsPerStrip, *length);
        if (__builtin_mul_overflow(partsOf(*length, rowsPerPart), planes, &needed)) {
            needed = UINT64_MAX;
        }
    }
    // libtiff numbers strips and tiles with 32 bits.
    if (needed > 0xFFFFFFFFu) {
        return where() + QStringLiteral("it needs more than 4,294,967,295 %1")
                             .arg(tiled ? QStringLiteral("tiles") : QStringLiteral("strips"));
    }
    Field offsetsField = tiled ? kTileOffsets : kStripOffsets;
    Field countsField = tiled ? kTileByteCounts : kStripByteCounts;
    // Old writers list a tiled page's tiles under the strip tags, which libtiff reads as theirs.
    if (tiled && !entries_[kTileOffsets].present && entries_[kStripOffsets].present)
        offsetsField = kStripOffsets;
    if (tiled && !entries_[kTileByteCounts].present && entries_[kStripByteCounts].present)
        countsField = kStripByteCounts;
    // libtiff estimates the byte counts of a page without them only where each plane is one
    // strip or tile; a page of more it refuses.
    std::optional<std::uint64_t> byRows;
    if (!entries_[countsField].present && needed == planes)
        byRows = estimate(partWidth, rowsPerPart, *samples, planes > 1);
    return checkExtents(page, tiled ? "tile" : "strip", offsetsField, countsField, needed, byRows);
}

std::optional<std::uint64_t> PageExtents::estimate(std::uint64_t width, std::uint64_t rows,
                                                   std::uint64_t samples, bool planar) {
    if (scalar(kCompression, 1) != 1u) return std::nullopt;
    // BitsPerSample holds one value for each sample; the first is read, held in the entry or not.
    std::uint64_t bits = 1;
    const Entry& entry = entries_[kBits];
    if (entry.present) {
        const int size = numberSize(entry.type);
        if (size == 0 || entry.count == 0) return std::nullopt;
        unsigned char value[8];
        if (entry.count <= static_cast<std::uint64_t>(header_.offsetSize() / size)) {
            std::memcpy(value, entry.value, static_cast<std::size_t>(size));
        } else if (file_.readPast(readNumber(entry.value, header_.offsetSize(), header_.bigEndian),
                                  value, static_cast<std::uint64_t>(size)) !=
                   static_cast<std::uint64_t>(size)) {
            return std::nullopt;
        }
        bits = readNumber(value, size, header_.bigEndian);
    }
    if (bits == 0 || bits > 64) return std::nullopt;
    // A row of one plane, or of all samples side by side: width and samples are at most 32-bit
    // values, so only the product with the rows can overflow.
    const std::uint64_t rowBytes =
        partsOf(width * bits * (planar ? 1 : std::min<std::uint64_t>(samples, 0xFFFF)), 8);
    std::uint64_t bytes = 0;
    if (__builtin_mul_overflow(rows, rowBytes, &bytes)) return UINT64_MAX;
    return bytes;
}

// Strips and tiles are numbered from 1, as pages are, in the order of the file's arrays (plane
// by plane, then row by row, left to right).
std::optional<QString> PageExtents::checkExtents(std::int64_t page, const char* unit,
                                                 Field offsetsField, Field countsField,
                                                 std::uint64_t needed,
                                                 std::optional<std::uint64_t> estimate) {
    Array offsets;
    Array counts;
    if (auto reason = checkArray(page, offsetsField, needed, offsets)) return reason;
    if (estimate) {
        counts.estimated = true;
    } else if (auto reason = checkArray(page, countsField, needed, counts)) {
        return reason;
    }
    return scanStriles(page, unit, offsets, counts, needed, estimate);
}

std::optional<QString> PageExtents::checkArray(std::int64_t page, Field field, std::uint64_t needed,
                                               Array& array) const {
    // Made only for a failure: a page that passes costs no text.
    const auto where = [page] { return QStringLiteral("page %1: ").arg(page); };
    const std::uint64_t fileSize = file_.size();
    const Entry& entry = entries_[field];
    const QLatin1String name(fieldName(field));
    if (!entry.present) return where() + QStringLiteral("%1 is missing").arg(name);
    const int size = numberSize(entry.type);
    if (size < 2) {
        return where() +
               QStringLiteral("%1 is not a list of numbers (type %2)").arg(name).arg(entry.type);
    }
    // More entries than needed are accepted; the surplus is neither read nor checked.
    if (entry.count < needed) {
        return where() + QStringLiteral("%1 has %2 entries, the page needs %3")
                             .arg(name, withThousands(entry.count), withThousands(needed));
    }
    // As the file format says: values that fit in the entry are held in it.
    const bool inlined = entry.count <= static_cast<std::uint64_t>(header_.offsetSize() / size);
    // The choice rests on the entry's own count, not on needed, because the count decided where
    // the values were stored. A 4-byte field holds two SHORTs or one LONG; an 8-byte value gives 4
    // / 8 = 0 and so is never inlined there.
    std::uint64_t offset = 0;
    if (!inlined) {
        offset = readNumber(entry.value, header_.offsetSize(), header_.bigEndian);
        // Cannot wrap: needed fits in 32 bits and size is at most 8.
        const std::uint64_t bytes = needed * static_cast<std::uint64_t>(size);
        if (offset >= fileSize) {
            return where() + QStringLiteral("%1 starts at %2, beyond the file's %3 bytes")
                                 .arg(name, withThousands(offset), withThousands(fileSize));
        }
        // Compared by subtraction, which the test above keeps from going below 0; offset + bytes
        // could wrap for a huge offset.
        if (bytes > fileSize - offset) {
            return where() + QStringLiteral("%1 ends at %2, beyond the file's %3 bytes")
                                 .arg(name, withThousands(offset + bytes), withThousands(fileSize));
        }
    }
    // The array points into entries_, so it is good only until the next page's entries are taken
    // in.
    array = {&entry, size, inlined, offset};
    return std::nullopt;
}

std::optional<QString> PageExtents::scanStriles(std::int64_t page, const char* unit,
                                                const Array& offsets, const Array& counts,
                                                std::uint64_t needed,
                                                std::optional<std::uint64_t> estimate) {
    // Made only for a failure: a page that passes costs no text.
    const auto where = [page] { return QStringLiteral("page %1: ").arg(page); };
    const std::uint64_t fileSize = file_.size();
    const Array* arrays[2] = {&offsets, &counts};
    const bool countsRead = !counts.inlined && !counts.estimated;
    if (!buffer_ && (!offsets.inlined || countsRead)) {
        buffer_.reset(new unsigned char[kBufferSize]);
    }
    // Both arrays in one read where they lie close together, as most writers put them; else
    // each in parts of half the buffer.
    const std::uint64_t offsetsEnd = offsets.offset + needed * offsets.size;
    const std::uint64_t countsEnd = counts.offset + needed * counts.size;
    std::uint64_t spanStart = 0;
    bool spanned = false;
    if (!offsets.inlined && countsRead) {
        spanStart = std::min(offsets.offset, counts.offset);
        const std::uint64_t spanEnd = std::max(offsetsEnd, countsEnd);
        if (spanEnd - spanStart <= kBufferSize) {
            if (file_.readPast(spanStart, buffer_.get(), spanEnd - spanStart) !=
                spanEnd - spanStart) {
                return where() + QStringLiteral("its %1 offsets and byte counts could not be read")
                                     .arg(QLatin1String(unit));
            }
            spanned = true;
        }
    }
    const std::uint64_t partLength = kBufferSize / 2 / 8;
    for (std::uint64_t first = 0; first < needed; first += partLength) {
        const std::uint64_t n = std::min(partLength, needed - first);
        const unsigned char* values[2] = {};
        for (int i = 0; i < 2; ++i) {
            const Array& array = *arrays[i];
            const std::uint64_t at = array.offset + first * array.size;
            if (array.estimated) continue;
            if (array.inlined) {
                values[i] = array.entry->value + first * array.size;
            } else if (spanned) {
                values[i] = buffer_.get() + (at - spanStart);
            } else {
                unsigned char* part = buffer_.get() + i * (kBufferSize / 2);
                if (file_.readPast(at, part, n * array.size) != n * array.size) {
                    return where() +
                           QStringLiteral("its %1 offsets and byte counts could not be read")
                               .arg(QLatin1String(unit));
                }
                values[i] = part;
            }
        }
        for (std::uint64_t k = 0; k < n; ++k) {
            const std::uint64_t start =
                arrayValue(values[0] + k * offsets.size, offsets.size, header_.bigEndian);
            const std::uint64_t bytes =
                estimate ? *estimate
                         : arrayValue(values[1] + k * counts.size, counts.size, header_.bigEndian);
            if (bytes != 0 && start < fileSize && bytes <= fileSize - start) continue;
            // GDAL writes the blocks of a sparse file that hold nothing so; libtiff reads zeros.
            if (start == 0 && bytes == 0) {
                ++emptyBlocks_;
                continue;
            }
            const QString which = QStringLiteral("page %1, %2 %3: ")
                                      .arg(page)
                                      .arg(QLatin1String(unit))
                                      .arg(withThousands(first + k + 1));
            // Every compression needs at least one byte for a strip or tile of pixels.
            if (bytes == 0) return which + QStringLiteral("its byte count is 0");
            if (start >= fileSize) {
                return which + QStringLiteral("starts at %1, beyond the file's %2 bytes")
                                   .arg(withThousands(start), withThousands(fileSize));
            }
            const QString end = bytes > UINT64_MAX - start
                                    ? QStringLiteral("more than %1").arg(withThousands(UINT64_MAX))
                                    : withThousands(start + bytes);
            return which +
                   QStringLiteral("ends at %1, beyond the file's %2 bytes%3")
                       .arg(end, withThousands(fileSize),
                            estimate ? QStringLiteral(" (its byte count estimated from its rows)")
                                     : QString());
        }
    }
    return std::nullopt;
}

}  // namespace imaging
