/*
 * Reads up to 16 bytes from the start of the file and decodes them in the byte order that the
 * first two declare. Each check relies on those before it: byte order, version, full header
 * length, then the first directory's offset. A failure returns its reason at once, and header may
 * by then be partly filled.
 */
#include "imaging/tiff_header.h"

#include "imaging/file_source.h"
#include "system/error.h"

namespace imaging {

namespace {

// Classic TIFF has an 8-byte header, BigTIFF a 16-byte one.
constexpr std::size_t kClassicHeaderSize = 8;
constexpr std::size_t kBigHeaderSize = 16;

}  // namespace

std::uint64_t readNumber(const unsigned char* p, int bytes, bool bigEndian) {
    std::uint64_t value = 0;
    // Takes the most significant byte first: little-endian 2A 00 is read as 00, then 2A, giving
    // 42.
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[bigEndian ? i : bytes - 1 - i];
    return value;
}

std::optional<QString> readTiffHeader(FileSource& file, TiffHeader& header) {
    unsigned char bytes[kBigHeaderSize];
    const std::uint64_t length = file.read(0, bytes, sizeof bytes);
    // Tested before the length, so that a failed read is not reported as a file of another kind.
    if (file.readErrno() != 0) return platform::systemReason(file.readErrno());
    const QString notTiff = QStringLiteral("not a TIFF file");
    if (length < 4) return notTiff;
    header.bigEndian = bytes[0] == 'M' && bytes[1] == 'M';
    if (!header.bigEndian && !(bytes[0] == 'I' && bytes[1] == 'I')) return notTiff;
    const std::uint64_t version = readNumber(bytes + 2, 2, header.bigEndian);
    if (version != 42 && version != 43) return notTiff;
    header.bigTiff = version == 43;
    if (length < (header.bigTiff ? kBigHeaderSize : kClassicHeaderSize)) {
        return QStringLiteral("the TIFF header is truncated");
    }
    // BigTIFF's offset size is 8, followed by two bytes of 0.
    if (header.bigTiff &&
        readNumber(bytes + 4, 4, header.bigEndian) != (header.bigEndian ? 8u << 16 : 8u)) {
        return notTiff;
    }
    // The offset starts at byte 4 in classic TIFF and at byte 8 in BigTIFF.
    header.firstDirectory =
        readNumber(bytes + 4 + (header.bigTiff ? 4 : 0), header.offsetSize(), header.bigEndian);
    if (header.firstDirectory == 0) {
        return QStringLiteral("the file has no pages: its first directory offset is 0");
    }
    if (header.firstDirectory >= file.size()) {
        return QStringLiteral("the first directory offset %1 is outside the file (%2 bytes)")
            .arg(header.firstDirectory)
            .arg(file.size());
    }
    return std::nullopt;
}

}  // namespace imaging
