/*
 * Collects the entries of one TIFF directory and turns them into an ImageFacts, and sorts an image
 * into page, reduced copy or mask. For each directory startImage comes first, then entry for each
 * of its entries, then finishImage. entry only stores raw bytes in entries_; nothing is decoded
 * until finishImage, which may first fill near_ with one read and then goes through integer and
 * real. Both fetch their bytes through firstValue, which looks in the entry, then in near_, then
 * in the file.
 */
#include "imaging/image_facts_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/file_source.h"

namespace imaging {

namespace {

// The size of one value of a TIFF field type; 0 for a type not read here.
int valueSize(std::uint16_t type) {
    switch (type) {
        case 1:  // BYTE
        case 6:  // SBYTE
            return 1;
        case 3:  // SHORT
        case 8:  // SSHORT
            return 2;
        case 4:   // LONG
        case 9:   // SLONG
        case 11:  // FLOAT
        case 13:  // IFD
            return 4;
        case 5:   // RATIONAL
        case 10:  // SRATIONAL
        case 12:  // DOUBLE
        case 16:  // LONG8
        case 17:  // SLONG8
        case 18:  // IFD8
            return 8;
        default:
            return 0;
    }
}

// SBYTE, SSHORT and the like have a size in valueSize but are refused here, so a signed width or
// resolution reads as unknown instead of as a huge number. IFD and IFD8 are refused too.
bool isUnsignedInteger(std::uint16_t type) {
    return type == 1 || type == 3 || type == 4 || type == 16;
}

}  // namespace

ImageKind kindOf(const SubfileMarks& marks) {
    // A reduced mask (5, GDAL's overview masks) is a reduced copy first.
    if (marks.newSubfileType && (*marks.newSubfileType & 1) != 0) return ImageKind::Reduced;
    if (marks.newSubfileType && (*marks.newSubfileType & 4) != 0) return ImageKind::Mask;
    // An empty optional never equals 2, so no separate test is needed. The old tag also counts
    // when NewSubfileType is present but has neither bit set.
    if (marks.subfileType == 2u) return ImageKind::Reduced;
    return ImageKind::Page;
}

void ImageFactsReader::startImage() {
    // Type, count and value of the last directory stay behind, so an entry may be used only after
    // its present flag has been checked.
    for (Entry& entry : entries_) entry.present = false;
}

void ImageFactsReader::entry(const unsigned char* field) {
    Field known = kFields;
    switch (readNumber(field, 2, header_.bigEndian)) {
        case 256:
            known = kWidth;
            break;
        case 257:
            known = kLength;
            break;
        case 258:
            known = kBits;
            break;
        case 259:
            known = kCompression;
            break;
        case 262:
            known = kPhotometric;
            break;
        case 277:
            known = kSamples;
            break;
        case 282:
            known = kXResolution;
            break;
        case 283:
            known = kYResolution;
            break;
        case 296:
            known = kUnit;
            break;
        // Tags 254 and 255 end here as well, which is why finishImage leaves the kind at Page.
        default:
            return;
    }
    Entry& entry = entries_[known];
    if (entry.present) return;  // the first of a field given twice counts
    entry.present = true;
    entry.type = static_cast<std::uint16_t>(readNumber(field + 2, 2, header_.bigEndian));
    const int countSize = header_.bigTiff ? 8 : 4;
    entry.count = readNumber(field + 4, countSize, header_.bigEndian);
    // Copied in the file's byte order, because the width of a value depends on the type. A
    // big-endian SHORT of 300 is held as 01 2C 00 00, and its first two bytes give 300; reading
    // all four as one number would not.
    std::memcpy(entry.value, field + 4 + countSize, static_cast<std::size_t>(header_.offsetSize()));
}

bool ImageFactsReader::firstValue(const Entry& entry, int size, unsigned char* out) {
    if (entry.count == 0) return false;
    // As the file format says: values that fit in the entry are held in it.
    const std::uint64_t bytes = entry.count * static_cast<std::uint64_t>(size);
    // The limit on count keeps a product that wrapped round 64 bits from passing as small: eight
    // values is the most that can fit, as one-byte values in BigTIFF. Three SHORTs take 6 bytes,
    // so they lie outside a 4-byte field but inside an 8-byte one.
    if (entry.count <= 8 && bytes <= static_cast<std::uint64_t>(header_.offsetSize())) {
        std::memcpy(out, entry.value, static_cast<std::size_t>(size));
        return true;
    }
    const std::uint64_t offset = readNumber(entry.value, header_.offsetSize(), header_.bigEndian);
    // Subtracting only after the first comparison avoids wrapping round, and the last one demands
    // that the whole value lies in what was read.
    if (offset >= nearStart_ && offset - nearStart_ < nearLength_ &&
        static_cast<std::uint64_t>(size) <= nearLength_ - (offset - nearStart_)) {
        std::memcpy(out, near_ + (offset - nearStart_), static_cast<std::size_t>(size));
        return true;
    }
    // Served from the walk's window when it lies there, so the usual page costs no read.
    return file_.readPast(offset, out, static_cast<std::uint64_t>(size)) ==
           static_cast<std::uint64_t>(size);
}

std::optional<std::uint64_t> ImageFactsReader::integer(Field field) {
    const Entry& entry = entries_[field];
    const int size = valueSize(entry.type);
    if (!isUnsignedInteger(entry.type)) return std::nullopt;
    unsigned char value[8];
    if (!firstValue(entry, size, value)) return std::nullopt;
    const std::uint64_t number = readNumber(value, size, header_.bigEndian);
    // This bound lets finishImage narrow to 32 bits without losing digits; only a LONG8 can exceed
    // it.
    if (number > 0xFFFFFFFFu) return std::nullopt;
    return number;
}

double ImageFactsReader::real(Field field) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const Entry& entry = entries_[field];
    const int size = valueSize(entry.type);
    unsigned char value[8];
    if (size == 0 || !firstValue(entry, size, value)) return kNaN;
    const bool big = header_.bigEndian;
    switch (entry.type) {
        case 5:
        case 10: {
            auto numerator = readNumber(value, 4, big);
            auto denominator = readNumber(value + 4, 4, big);
            if (entry.type == 10) {
                // The cast to 32 bits restores the sign: 0xFFFFFFFF becomes -1. A zero denominator
                // gives infinity or NaN, which finishImage turns into NaN.
                return static_cast<double>(static_cast<std::int32_t>(numerator)) /
                       static_cast<double>(static_cast<std::int32_t>(denominator));
            }
            return static_cast<double>(numerator) / static_cast<double>(denominator);
        }
        case 11: {
            const auto bits = static_cast<std::uint32_t>(readNumber(value, 4, big));
            float number;
            std::memcpy(&number, &bits, 4);
            return number;
        }
        case 12: {
            const std::uint64_t bits = readNumber(value, 8, big);
            double number;
            std::memcpy(&number, &bits, 8);
            return number;
        }
        default:
            if (!isUnsignedInteger(entry.type)) return kNaN;
            return static_cast<double>(readNumber(value, size, big));
    }
}

ImageFacts ImageFactsReader::finishImage() {
    // Where the values held outside the entries lie close together beside the window (the
    // resolutions, written one after the other), one read brings them into it.
    std::uint64_t low = UINT64_MAX;
    std::uint64_t high = 0;
    for (const Field field : {kBits, kXResolution, kYResolution}) {
        const Entry& entry = entries_[field];
        const int size = valueSize(entry.type);
        if (!entry.present || size == 0 || entry.count == 0) continue;
        // Values held in the entry need no read. In classic TIFF a RATIONAL, 8 bytes against 4,
        // always goes on.
        if (entry.count * static_cast<std::uint64_t>(size) <=
            static_cast<std::uint64_t>(header_.offsetSize()))
            continue;
        const std::uint64_t offset =
            readNumber(entry.value, header_.offsetSize(), header_.bigEndian);
        low = std::min(low, offset);
        high = std::max(high, offset + static_cast<std::uint64_t>(size));
    }
    nearLength_ = 0;
    // With no outside value low stays above high, so nothing is read. Resolutions at 1000 and 1008
    // give a span of 1000 to 1016, one read of 16 bytes; a span over 256 bytes is left to
    // firstValue, value by value.
    if (low < high && high - low <= sizeof near_ && !file_.windowHolds(low, high - low)) {
        nearStart_ = low;
        // Holds the bytes really read, so after a short read firstValue does not use the rest of
        // near_.
        nearLength_ = file_.readPast(low, near_, high - low);
    }

    ImageFacts facts;
    const auto small = [](std::optional<std::uint64_t> value) -> std::optional<std::uint16_t> {
        // A number over 16 bits becomes unknown instead of being cut: 65538 would otherwise pass
        // as 2.
        if (!value || *value > 0xFFFF) return std::nullopt;
        return static_cast<std::uint16_t>(*value);
    };
    const auto whole = [](std::optional<std::uint64_t> value) -> std::optional<std::uint32_t> {
        if (!value) return std::nullopt;
        return static_cast<std::uint32_t>(*value);
    };
    // An absent field keeps the default from ImageFacts, while one that is present but unreadable
    // overwrites it with empty. Without the test, an old entry of the previous directory would be
    // read.
    if (entries_[kWidth].present) facts.width = whole(integer(kWidth));
    if (entries_[kLength].present) facts.length = whole(integer(kLength));
    if (entries_[kBits].present) facts.bits = small(integer(kBits));
    if (entries_[kSamples].present) facts.samples = small(integer(kSamples));
    if (entries_[kCompression].present) facts.compression = whole(integer(kCompression));
    if (entries_[kPhotometric].present) facts.photometric = small(integer(kPhotometric));
    if (entries_[kUnit].present) facts.unit = small(integer(kUnit));
    if (entries_[kXResolution].present) facts.xResolution = real(kXResolution);
    if (entries_[kYResolution].present) facts.yResolution = real(kYResolution);
    if (!std::isfinite(facts.xResolution))
        facts.xResolution = std::numeric_limits<double>::quiet_NaN();
    if (!std::isfinite(facts.yResolution))
        facts.yResolution = std::numeric_limits<double>::quiet_NaN();
    return facts;
}

}  // namespace imaging
