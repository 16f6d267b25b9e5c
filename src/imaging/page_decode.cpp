#include "imaging/page_decode.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <tiffio.h>

#include "imaging/file_source.h"
#include "imaging/page_extents.h"
#include "imaging/tiff_client.h"
#include "system/error.h"

namespace imaging {

namespace {

// Above this a strip is decoded row by row rather than whole, and tiles are refused: the one
// buffer of a call stays at most this large.
constexpr tmsize_t kMaxBuffer = 64 * 1024 * 1024;
// libtiff's own allocations (a codec's state) stay below this.
constexpr tmsize_t kMaxSingleAllocation = 256 * 1024 * 1024;
// libtiff reads a compressed strip or tile whole before it decodes any of it, whatever its
// size, outside the limit above: a larger one is reported, not read.
constexpr std::uint64_t kMaxCompressed = 256 * 1024 * 1024;
// Uncompressed data too large for the buffer is read this much at a time: its check is that
// every byte can be read.
constexpr std::uint64_t kUncompressedChunk = 4 * 1024 * 1024;

// Why a page's parts (its "tiles", "strips", "rows") are not decoded: each is larger than the
// buffer.
QString largerThanDecoded(std::int32_t page, const char* parts) {
    return QStringLiteral("page %1: its %2 are larger than this check decodes (%3 bytes)")
        .arg(page)
        .arg(QLatin1String(parts))
        .arg(kMaxBuffer);
}

struct Reader {
    FileSource& file;
    std::uint64_t position = 0;
};

tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t count) {
    auto& reader = *static_cast<Reader*>(handle);
    const std::uint64_t got =
        reader.file.read(reader.position, buffer, static_cast<std::uint64_t>(count));
    reader.position += got;
    return static_cast<tmsize_t>(got);
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    auto& reader = *static_cast<Reader*>(handle);
    reader.position = positionAfterSeek(reader.position, reader.file.size(), offset, whence);
    return reader.position;
}

toff_t sizeProc(thandle_t handle) {
    return static_cast<Reader*>(handle)->file.size();
}

// The first error libtiff reported since the last clear(), as "module: message".
struct Messages {
    int errors = 0;
    QString firstError;

    void clear() { *this = {}; }
};

// The message, after the module of libtiff that reports it unless that is only the file's name.
QString messageText(TIFF* tiff, const char* module, const char* format, va_list arguments) {
    const int errorOnEntry = errno;
    QString message = libtiffMessage(format, arguments, errorOnEntry);
    if (platform::isNotEnoughMemory(message)) return message;
    try {
        if (module && *module && !(tiff && std::strcmp(module, TIFFFileName(tiff)) == 0)) {
            message = QString::fromLocal8Bit(module) + QStringLiteral(": ") + message;
        }
    } catch (const std::bad_alloc&) {
        return platform::notEnoughMemory();
    }
    return message;
}

// Returning 1 tells libtiff the message is handled: its global handler (stderr) never runs.
int onError(TIFF* tiff, void* user, const char* module, const char* format, va_list arguments) {
    auto& messages = *static_cast<Messages*>(user);
    if (messages.errors++ == 0) messages.firstError = messageText(tiff, module, format, arguments);
    return 1;
}

// libjpeg reports damaged entropy-coded data ("Corrupt JPEG data: ...", "Premature end of JPEG
// file") only as warnings, and decodes the rest as grey: for this check that is damage.
int onWarning(TIFF* tiff, void* user, const char* module, const char* format, va_list arguments) {
    if (module && std::strcmp(module, "JPEGLib") == 0) {
        auto& messages = *static_cast<Messages*>(user);
        if (messages.errors++ == 0) {
            messages.firstError = messageText(tiff, module, format, arguments);
        }
    }
    return 1;
}

class Decoder {
public:
    Decoder(TIFF* tiff, FileSource& file, Messages& messages, const DecodeLimits& limits)
        : tiff_(tiff), file_(file), messages_(messages), limits_(limits) {}

    // Decodes the page that tiff is on, page (from 1) of the chain.
    std::optional<QString> decodePage(std::int32_t page);

    // Whether the last failure is a limit of this build rather than damage: libjpeg refused the
    // data's precision.
    bool beyondThisBuild() const { return beyondThisBuild_; }

private:
    // Whether strip or tile index is an empty block of a sparse file: offset and byte count 0.
    bool empty(std::uint32_t index) const {
        return TIFFGetStrileOffset(tiff_, index) == 0 && TIFFGetStrileByteCount(tiff_, index) == 0;
    }
    bool reserve(tmsize_t size);
    std::optional<QString> failure(std::int32_t page, const char* unit, std::uint64_t index);
    std::optional<QString> tooMuchCompressed(std::int32_t page, const char* unit,
                                             std::uint32_t index);
    std::optional<QString> decodeTiles(std::int32_t page);
    std::optional<QString> decodeStrips(std::int32_t page);
    std::optional<QString> decodeRows(std::int32_t page);
    std::optional<QString> readUncompressed(std::int32_t page);

    TIFF* tiff_;
    FileSource& file_;
    Messages& messages_;
    const DecodeLimits& limits_;
    std::uint16_t compression_ = COMPRESSION_NONE;
    bool compressed_ = false;
    std::uint16_t bits_ = 1;  // BitsPerSample
    bool beyondThisBuild_ = false;
    std::unique_ptr<unsigned char[]> buffer_;
    tmsize_t capacity_ = 0;
};

bool Decoder::reserve(tmsize_t size) {
    if (size <= capacity_) return true;
    buffer_.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(size)]);
    capacity_ = buffer_ ? size : 0;
    return buffer_ != nullptr;
}

std::optional<QString> Decoder::failure(std::int32_t page, const char* unit, std::uint64_t index) {
    // This build's libjpeg decodes 8-bit data only (its JERR_BAD_PRECISION). Only a page that
    // says it holds 12 bits is taken at its word: other precisions, or 12-bit data in a page of
    // another depth, are damage.
    beyondThisBuild_ =
        compression_ == COMPRESSION_JPEG && bits_ == 12 &&
        messages_.firstError == QLatin1String("JPEGLib: Unsupported JPEG data precision 12");
    const QString message = messages_.firstError.isEmpty()
                                ? QStringLiteral("libtiff could not decode it")
                                : messages_.firstError;
    return QStringLiteral("page %1, %2 %3: %4")
        .arg(page)
        .arg(QLatin1String(unit))
        .arg(index + 1)
        .arg(message);
}

// Why a strip or tile is not read, when libtiff would read more compressed data for it at once
// than the bound; none otherwise.
std::optional<QString> Decoder::tooMuchCompressed(std::int32_t page, const char* unit,
                                                  std::uint32_t index) {
    const std::uint64_t bytes = TIFFGetStrileByteCount(tiff_, index);
    if (!compressed_ || bytes <= kMaxCompressed) return std::nullopt;
    return QStringLiteral(
               "page %1, %2 %3: its %4 bytes of compressed data are more than this "
               "check reads at once (%5 bytes)")
        .arg(page)
        .arg(QLatin1String(unit))
        .arg(index + 1)
        .arg(withThousands(bytes), withThousands(kMaxCompressed));
}

std::optional<QString> Decoder::decodePage(std::int32_t page) {
    beyondThisBuild_ = false;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_COMPRESSION, &compression);
    if (!TIFFIsCODECConfigured(compression)) {
        const QString name = compressionName(compression);
        return QStringLiteral("page %1: compression %2%3 is not supported by this build")
            .arg(page)
            .arg(compression)
            .arg(name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(name));
    }
    compression_ = compression;
    compressed_ = compression != COMPRESSION_NONE;
    bits_ = 1;
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_BITSPERSAMPLE, &bits_);
    std::uint32_t width = 0;
    std::uint32_t length = 0;
    TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &length);
    const std::uint64_t pixels = std::uint64_t{width} * length;
    if (pixels > limits_.maxPixels) {
        return QStringLiteral(
                   "page %1: too large to decode (%2 x %3 pixels, beyond the limit of %4)")
            .arg(page)
            .arg(withThousands(width), withThousands(length), withThousands(limits_.maxPixels));
    }
    return TIFFIsTiled(tiff_) ? decodeTiles(page) : decodeStrips(page);
}

std::optional<QString> Decoder::decodeTiles(std::int32_t page) {
    const tmsize_t size = TIFFTileSize(tiff_);
    if (size <= 0 || size > kMaxBuffer) return largerThanDecoded(page, "tiles");
    if (!reserve(size)) return platform::systemReason(ENOMEM);
    const std::uint32_t tiles = TIFFNumberOfTiles(tiff_);
    for (std::uint32_t tile = 0; tile < tiles; ++tile) {
        if (empty(tile)) continue;
        if (auto reason = tooMuchCompressed(page, "tile", tile)) return reason;
        messages_.clear();
        if (TIFFReadEncodedTile(tiff_, tile, buffer_.get(), size) < 0 || messages_.errors > 0) {
            return failure(page, "tile", tile);
        }
    }
    return std::nullopt;
}

std::optional<QString> Decoder::decodeStrips(std::int32_t page) {
    const tmsize_t size = TIFFStripSize(tiff_);
    if (size <= 0) return QStringLiteral("page %1: its strips have no size").arg(page);
    // A strip larger than the buffer, or one there is no memory for (ulimit -v, many workers),
    // is decoded in a smaller one; libtiff's JBIG codec decodes whole strips only.
    if (size > kMaxBuffer || !reserve(size)) {
        if (compression_ == COMPRESSION_JBIG)
            return size > kMaxBuffer ? largerThanDecoded(page, "strips")
                                     : platform::systemReason(ENOMEM);
        return compressed_ ? decodeRows(page) : readUncompressed(page);
    }
    const std::uint32_t strips = TIFFNumberOfStrips(tiff_);
    for (std::uint32_t strip = 0; strip < strips; ++strip) {
        if (empty(strip)) continue;
        if (auto reason = tooMuchCompressed(page, "strip", strip)) return reason;
        messages_.clear();
        if (TIFFReadEncodedStrip(tiff_, strip, buffer_.get(), size) < 0 || messages_.errors > 0) {
            return failure(page, "strip", strip);
        }
    }
    return std::nullopt;
}

// A compressed strip too large to decode at once, row by row into a buffer of one row.
std::optional<QString> Decoder::decodeRows(std::int32_t page) {
    // libtiff gives no rows of subsampled JPEG data as it is, only converted to RGB by libjpeg,
    // which decodes the same data.
    std::uint16_t photometric = 0;
    if (compression_ == COMPRESSION_JPEG &&
        TIFFGetField(tiff_, TIFFTAG_PHOTOMETRIC, &photometric) &&
        photometric == PHOTOMETRIC_YCBCR) {
        TIFFSetField(tiff_, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    const tmsize_t size = TIFFScanlineSize(tiff_);
    if (size <= 0 || size > kMaxBuffer) return largerThanDecoded(page, "rows");
    if (!reserve(size)) return platform::systemReason(ENOMEM);
    std::uint32_t length = 0;
    std::uint32_t rowsPerStrip = 0;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t samples = 1;
    TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &length);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (rowsPerStrip == 0 || rowsPerStrip > length) rowsPerStrip = length;
    const std::uint16_t planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
    const std::uint64_t stripsPerPlane =
        rowsPerStrip == 0 ? 0 : (length + rowsPerStrip - 1ull) / rowsPerStrip;
    for (std::uint16_t plane = 0; plane < planes; ++plane) {
        for (std::uint32_t row = 0; row < length; ++row) {
            const auto strip =
                static_cast<std::uint32_t>(plane * stripsPerPlane + row / rowsPerStrip);
            if (empty(strip)) continue;
            if (row % rowsPerStrip == 0) {
                if (auto reason = tooMuchCompressed(page, "strip", strip)) return reason;
            }
            messages_.clear();
            if (TIFFReadScanline(tiff_, buffer_.get(), row, plane) < 0 || messages_.errors > 0) {
                return failure(page, "strip", strip);
            }
        }
    }
    return std::nullopt;
}

// Uncompressed strips too large for the buffer: libtiff would read each whole, so the bytes its
// rows need are read here, a part at a time, as libtiff would read them (from the strip's offset,
// as many as its rows take, whatever its byte count says).
std::optional<QString> Decoder::readUncompressed(std::int32_t page) {
    std::uint32_t length = 0;
    std::uint32_t rowsPerStrip = 0;
    TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &length);
    TIFFGetFieldDefaulted(tiff_, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (rowsPerStrip == 0 || rowsPerStrip > length) rowsPerStrip = length;
    if (!reserve(static_cast<tmsize_t>(kUncompressedChunk))) return platform::systemReason(ENOMEM);
    const std::uint32_t strips = TIFFNumberOfStrips(tiff_);
    const std::uint32_t stripsPerPlane = TIFFComputeStrip(tiff_, length - 1, 0) + 1;
    for (std::uint32_t strip = 0; strip < strips; ++strip) {
        if (empty(strip)) continue;
        const std::uint32_t first = (strip % stripsPerPlane) * rowsPerStrip;
        const std::uint32_t rows = std::min(rowsPerStrip, length - std::min(first, length));
        const auto needed = static_cast<std::uint64_t>(TIFFVStripSize64(tiff_, rows));
        const std::uint64_t offset = TIFFGetStrileOffset(tiff_, strip);
        for (std::uint64_t done = 0; done < needed;) {
            const std::uint64_t part = std::min(kUncompressedChunk, needed - done);
            const std::uint64_t got = file_.read(offset + done, buffer_.get(), part);
            done += got;
            if (got == part) continue;
            QString reason = QStringLiteral("only %1 of its %2 bytes could be read")
                                 .arg(withThousands(done), withThousands(needed));
            if (file_.readErrno() != 0) {
                reason += QStringLiteral(": ") + platform::systemReason(file_.readErrno());
            }
            return QStringLiteral("page %1, strip %2: %3").arg(page).arg(strip + 1).arg(reason);
        }
    }
    return std::nullopt;
}

}  // namespace

QString compressionName(std::uint32_t compression) {
    switch (compression) {
        case 1:
            return QStringLiteral("none");
        case 2:
            return QStringLiteral("CCITT modified Huffman RLE");
        case 3:
            return QStringLiteral("CCITT Group 3");
        case 4:
            return QStringLiteral("CCITT Group 4");
        case 5:
            return QStringLiteral("LZW");
        case 6:
            return QStringLiteral("old-style JPEG");
        case 7:
            return QStringLiteral("JPEG");
        case 8:
            return QStringLiteral("Deflate");
        case 32773:
            return QStringLiteral("PackBits");
        case 32946:
            return QStringLiteral("Deflate");
        case 34661:
            return QStringLiteral("JBIG");
        case 34712:
            return QStringLiteral("JPEG 2000");
        case 34887:
            return QStringLiteral("LERC");
        case 34892:
            return QStringLiteral("lossy JPEG");
        case 34925:
            return QStringLiteral("LZMA");
        case 34933:
            return QStringLiteral("PNG");
        case 34934:
            return QStringLiteral("JPEG XR");
        case 50000:
            return QStringLiteral("ZSTD");
        case 50001:
            return QStringLiteral("WebP");
        case 50002:
            return QStringLiteral("JPEG XL");
        default:
            return {};
    }
}

void boundJpegMemory() {
    ::setenv("JPEGMEM", "256M", 0);
}

std::optional<QString> decodePages(FileSource& file, const QByteArray& name, std::int32_t pages,
                                   const DecodeLimits& limits, std::optional<QString>* notChecked) {
    Messages messages;
    Reader reader{file};
    const OpenOptions options = openOptions(onError, onWarning, &messages, kMaxSingleAllocation);
    if (!options) return platform::systemReason(ENOMEM);
    // "h": no directory read at the open; "m": no memory mapping; "c": strips as the file has
    // them, so that a failure names the file's own strip.
    const Tiff tiff(TIFFClientOpenExt(name.constData(), "rhmc", &reader, readProc, writeNothing,
                                      seekProc, closeNothing, sizeProc, mapNothing, unmapNothing,
                                      options.get()));
    if (!tiff) {
        return messages.firstError.isEmpty() ? QStringLiteral("not a TIFF file")
                                             : messages.firstError;
    }
    Decoder decoder(tiff.get(), file, messages, limits);
    for (std::int32_t page = 1; page <= pages; ++page) {
        messages.clear();
        if (!TIFFReadDirectory(tiff.get())) {
            return QStringLiteral("page %1: %2")
                .arg(page)
                .arg(messages.firstError.isEmpty() ? QStringLiteral("its directory cannot be read")
                                                   : messages.firstError);
        }
        auto reason = decoder.decodePage(page);
        if (!reason) continue;
        if (!decoder.beyondThisBuild()) return reason;
        if (notChecked && !*notChecked) {
            *notChecked = *reason + QStringLiteral(" (this build decodes 8-bit JPEG data only)");
        }
    }
    return std::nullopt;
}

}  // namespace imaging
