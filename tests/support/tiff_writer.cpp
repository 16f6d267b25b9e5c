/*
 * Builds TIFF files through libtiff, then edits them as raw bytes without it, so that files
 * libtiff would never produce can be made. Writing runs from writeTiff through writePage to
 * pageRow, which invents the pixels. Editing reads the whole file into memory, takes byte order
 * and field widths from the header as a Layout, finds a directory or entry by walking the main
 * chain, changes a few bytes and writes the whole file back. No state is kept between calls, so
 * each edit sees what earlier edits left, and an edit that breaks the chain makes later edits that
 * walk it throw.
 */
#include "support/tiff_writer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <QFile>
#include <QTemporaryDir>

#include <tiffio.h>

namespace testing_support {

namespace {

// Being noreturn lets functions such as entryOffset and typeSize end in a call to it without
// returning a value.
[[noreturn]] void fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

// Keeps libtiff's complaints off the terminal and turns the first into the exception's text.
int keepError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
    // The string belongs to the function that opened the file, so it must outlive the TIFF handle.
    auto& first = *static_cast<std::string*>(user);
    if (first.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        first = text;
    }
    // A nonzero result tells libtiff the message is handled, so its global handler does not print
    // it as well.
    return 1;
}

int ignoreWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// A pixel of the patterned pages: shapes like the strokes of text on a page, differing by page.
unsigned char patternValue(int x, int y, int page, int sample) {
    // cell runs from 0 to 10 and stroke from 0 to 63, so the result is either 192 to 255 (cell
    // below 4) or 0 to 126. The gap between the two ranges is what lets pageRow split them with a
    // single threshold.
    const int cell = (x / 5 + y / 7 + page) % 11;
    const int stroke = (x * 7 + y * 3 + page * 13 + sample * 29) % 64;
    return static_cast<unsigned char>(cell < 4 ? 255 - stroke : stroke * 2);
}

// One row of a page as the file holds it, packed for bilevel pages.
std::vector<unsigned char> pageRow(const TiffOptions& options, int width, int y, int page) {
    const int samples = options.samplesPerPixel;
    if (options.bitsPerSample == 1) {
        std::vector<unsigned char> row((width + 7) / 8, 0);
        for (int x = 0; x < width; ++x) {
            // Any threshold from 126 to 191 would give the same picture, since patternValue
            // returns nothing in between. Without a pattern, even pages are all white and odd
            // pages all black.
            const bool black = options.patterned ? patternValue(x, y, page, 0) > 160 : page % 2;
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. A set bit is
            // black because writePage marks bilevel pages as MINISWHITE.
            if (black) row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        }
        return row;
    }
    // The shade wraps at 256: page 1 is 37, page 7 is 259 - 256 = 3. As 37 is odd, shades repeat
    // only after 256 pages.
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * samples,
                                   static_cast<unsigned char>(page * 37));
    if (options.patterned) {
        for (int x = 0; x < width; ++x) {
            for (int s = 0; s < samples; ++s) row[x * samples + s] = patternValue(x, y, page, s);
        }
    }
    return row;
}

void writeTiles(TIFF* tiff, const TiffOptions& options, int width, int height, int page) {
    const int size = options.tileSize;
    const int samples = options.samplesPerPixel;
    // TIFFTileSize works from the tile, sample and planar tags, so writePage must have set them
    // before this call.
    std::vector<unsigned char> tile(static_cast<std::size_t>(TIFFTileSize(tiff)));
    for (int ty = 0; ty < height; ty += size) {
        for (int tx = 0; tx < width; tx += size) {
            // The buffer is reused, and tiles on the right and bottom edges are only partly
            // covered by the page. With width 8 and tile size 16, columns 8 to 15 are never
            // assigned, and would otherwise keep samples of the tile before.
            std::fill(tile.begin(), tile.end(), 0);
            for (int y = ty; y < std::min(height, ty + size); ++y) {
                const std::vector<unsigned char> row = pageRow(options, width, y, page);
                for (int x = tx; x < std::min(width, tx + size); ++x) {
                    for (int s = 0; s < samples; ++s) {
                        // Positions in the tile are relative to its corner and use the full tile
                        // width as stride, even when the page ends inside it.
                        tile[((y - ty) * size + (x - tx)) * samples + s] = row[x * samples + s];
                    }
                }
            }
            const uint32_t index = TIFFComputeTile(tiff, tx, ty, 0, 0);
            // Giving up here is not silent: libtiff's message is held by keepError, and writeTiff
            // throws it after closing the file.
            if (TIFFWriteEncodedTile(tiff, index, tile.data(), TIFFTileSize(tiff)) < 0) return;
        }
    }
}

void writePage(TIFF* tiff, const TiffOptions& options, int page, int pages, bool reduced) {
    // Halving rounds down, so the floor of 1 keeps a page one pixel wide or high from getting an
    // empty reduced image.
    const int width = reduced ? std::max(1, options.width / 2) : options.width;
    const int height = reduced ? std::max(1, options.height / 2) : options.height;
    const bool bilevel = options.bitsPerSample == 1;
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, reduced ? FILETYPE_REDUCEDIMAGE : FILETYPE_PAGE);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, options.bitsPerSample);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, options.samplesPerPixel);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 bilevel                        ? PHOTOMETRIC_MINISWHITE
                 : options.samplesPerPixel == 3 ? PHOTOMETRIC_RGB
                                                : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
                 options.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, options.compression);
    if (options.resolution > 0) {
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(options.resolution));
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(options.resolution));
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    if (options.tileSize > 0) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, static_cast<std::uint32_t>(options.tileSize));
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, static_cast<std::uint32_t>(options.tileSize));
    } else {
        // One strip for the whole page uses this image's own height, so a reduced image gets its
        // halved height and not that of the page.
        const int rows = options.rowsPerStrip > 0 ? options.rowsPerStrip : height;
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(rows));
    }
    if (!reduced) {
        TIFFSetField(tiff, TIFFTAG_PAGENUMBER, page, pages);
        // Setting SUBIFD makes libtiff hang the next subIfdsPerPage directories off this page
        // instead of linking them into the main chain, filling in the zero offsets as it writes
        // them. writeTiff must therefore write exactly that many reduced images right after the
        // page.
        if (options.subIfdsPerPage > 0) {
            const std::vector<toff_t> placeholders(options.subIfdsPerPage, 0);
            TIFFSetField(tiff, TIFFTAG_SUBIFD, options.subIfdsPerPage, placeholders.data());
        }
    }
    if (options.tileSize > 0) {
        writeTiles(tiff, options, width, height, page);
    } else if (options.separatePlanes) {
        const int samples = options.samplesPerPixel;
        // The plane is the outer loop so that all rows of one sample are written before the next
        // sample starts. pageRow always returns interleaved samples, so each plane picks out every
        // samples-th byte, starting at s.
        for (int s = 0; s < samples; ++s) {
            for (int y = 0; y < height; ++y) {
                const std::vector<unsigned char> row = pageRow(options, width, y, page);
                std::vector<unsigned char> plane(width);
                for (int x = 0; x < width; ++x) plane[x] = row[x * samples + s];
                if (TIFFWriteScanline(tiff, plane.data(), static_cast<std::uint32_t>(y),
                                      static_cast<std::uint16_t>(s)) < 0) {
                    return;
                }
            }
        }
    } else {
        // Unless patterned, each page gets a shade of its own, so that compressed pages differ.
        for (int y = 0; y < height; ++y) {
            std::vector<unsigned char> row = pageRow(options, width, y, page);
            if (TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) < 0) return;
        }
    }
    // Ends this directory and starts an empty one, so the next writePage call sets all its tags
    // afresh.
    TIFFWriteDirectory(tiff);
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(path + QStringLiteral(": ") + file.errorString());
    return file.readAll();
}

// The layout facts of a file, read from its header.
struct Layout {
    bool bigEndian = false;
    bool bigTiff = false;
    int offsetSize() const { return bigTiff ? 8 : 4; }
    // Width of the number of entries at the start of a directory. The number of values inside an
    // entry has another width (4 or 8 bytes), which setFieldValue and setFieldCount work out
    // themselves.
    int countSize() const { return bigTiff ? 8 : 2; }
    int entrySize() const { return bigTiff ? 20 : 12; }
    std::uint64_t firstLink() const { return bigTiff ? 8 : 4; }
};

// Gathers the bytes from most to least significant: 01 02 gives 258 in a big-endian file and 513
// in a little-endian one. The bounds check is what turns a link to beyond the file's end into an
// exception for the functions that walk the chain.
std::uint64_t readNumber(const QByteArray& bytes, std::uint64_t at, int size, bool bigEndian) {
    if (at + size > static_cast<std::uint64_t>(bytes.size())) {
        fail(QStringLiteral("offset %1 is past the end").arg(at));
    }
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[at + (bigEndian ? i : size - 1 - i)]);
        value = value << 8 | byte;
    }
    return value;
}

Layout layoutOf(const QByteArray& bytes) {
    // Eight bytes cover a classic header. A shorter BigTIFF header passes here and fails in
    // readNumber, when the first link is read.
    if (bytes.size() < 8) fail(QStringLiteral("no TIFF header"));
    Layout layout;
    layout.bigEndian = bytes.startsWith("MM");
    // Only 43 selects the BigTIFF layout; any other number is read as classic, just as anything
    // not starting with MM is read as little-endian.
    layout.bigTiff = readNumber(bytes, 2, 2, layout.bigEndian) == 43;
    return layout;
}

// Returns the offset of the link field of every directory in the main chain.
std::vector<std::uint64_t> linkFields(const QByteArray& bytes, const Layout& layout,
                                      std::vector<std::uint64_t>* directories) {
    std::vector<std::uint64_t> links;
    std::uint64_t next =
        readNumber(bytes, layout.firstLink(), layout.offsetSize(), layout.bigEndian);
    while (next != 0) {
        // A loop is recognised by length alone, not by remembering visited offsets. A chain bent
        // back on itself is followed for about a million steps before this throws.
        if (links.size() > 1000000) fail(QStringLiteral("the chain loops"));
        if (directories) directories->push_back(next);
        const std::uint64_t entries = readNumber(bytes, next, layout.countSize(), layout.bigEndian);
        // The link follows the last entry: a classic directory at offset 8 with 10 entries has it
        // at 8 + 2 + 10 * 12 = 130.
        const std::uint64_t link = next + layout.countSize() + entries * layout.entrySize();
        links.push_back(link);
        next = readNumber(bytes, link, layout.offsetSize(), layout.bigEndian);
    }
    return links;
}

// Overwrites one offset-sized number in the file, so `at` must be the place of a directory link.
// In a classic file only the low 32 bits of value are stored.
void patchNumber(const QString& path, std::uint64_t at, std::uint64_t value) {
    QByteArray bytes = readAll(path);
    const Layout layout = layoutOf(bytes);
    const int size = layout.offsetSize();
    if (at + size > static_cast<std::uint64_t>(bytes.size())) fail(QStringLiteral("bad offset"));
    for (int i = 0; i < size; ++i) {
        const int shift = 8 * (layout.bigEndian ? size - 1 - i : i);
        bytes[static_cast<qsizetype>(at + i)] = static_cast<char>(value >> shift & 0xff);
    }
    writeBytes(path, bytes);
}

}  // namespace

void writeTiff(const QString& path, int pages, const TiffOptions& options) {
    std::string firstError;
    TIFFOpenOptions* openOptions = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(openOptions, keepError, &firstError);
    TIFFOpenOptionsSetWarningHandlerExtR(openOptions, ignoreWarning, nullptr);
    std::string mode = "w";
    mode += options.bigEndian ? "b" : "l";
    if (options.bigTiff) mode += "8";
    TIFF* tiff = TIFFOpenExt(QFile::encodeName(path).constData(), mode.c_str(), openOptions);
    // libtiff copies the handlers into the handle while opening, so the options can go at once,
    // whether or not the open succeeded.
    TIFFOpenOptionsFree(openOptions);
    if (!tiff) fail(path + QStringLiteral(": ") + QString::fromStdString(firstError));
    for (int page = 0; page < pages; ++page) {
        // The order decides the structure: the page, then its sub-images, which SUBIFD captures,
        // then the thumbnail, which lands in the main chain. With thumbnails on, page 1 is thus
        // directory 2 for the functions that take an index.
        writePage(tiff, options, page, pages, false);
        for (int sub = 0; sub < options.subIfdsPerPage; ++sub) {
            writePage(tiff, options, page, pages, true);
        }
        if (options.thumbnails) writePage(tiff, options, page, pages, true);
    }
    // Closing flushes what is still buffered and can itself report an error, so firstError is
    // checked only afterwards.
    TIFFClose(tiff);
    if (!firstError.empty()) fail(path + QStringLiteral(": ") + QString::fromStdString(firstError));
}

QByteArray tiffBytes(int pages, const TiffOptions& options) {
    QTemporaryDir scratch;
    const QString model = scratch.filePath(QStringLiteral("model.tif"));
    writeTiff(model, pages, options);
    QFile file(model);
    if (!file.open(QIODevice::ReadOnly)) fail(model + QStringLiteral(": cannot be read back"));
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        fail(path + QStringLiteral(": ") + file.errorString());
    }
}

std::vector<std::uint64_t> directoryOffsets(const QString& path) {
    const QByteArray bytes = readAll(path);
    std::vector<std::uint64_t> directories;
    linkFields(bytes, layoutOf(bytes), &directories);
    return directories;
}

void setFirstDirectory(const QString& path, std::uint64_t target) {
    // Reads the header but does not walk the chain, so this still works on a file whose chain is
    // already broken.
    const Layout layout = layoutOf(readAll(path));
    patchNumber(path, layout.firstLink(), target);
}

void setNextDirectory(const QString& path, int index, std::uint64_t target) {
    const QByteArray bytes = readAll(path);
    const std::vector<std::uint64_t> links = linkFields(bytes, layoutOf(bytes), nullptr);
    if (index < 0 || static_cast<std::size_t>(index) >= links.size()) {
        fail(QStringLiteral("no directory %1").arg(index));
    }
    patchNumber(path, links[index], target);
}

void truncateFile(const QString& path, std::uint64_t size) {
    if (!QFile::resize(path, static_cast<qint64>(size))) fail(path + QStringLiteral(": resize"));
}

namespace {

// Declared ahead for renameTag. The unnamed namespace further down is the same one within this
// source file, so the definition there matches.
std::uint64_t entryOffset(const QByteArray& bytes, const Layout& layout, int index,
                          std::uint16_t tag);

}  // namespace

void renameTag(const QString& path, int index, std::uint16_t tag, std::uint16_t newTag) {
    QByteArray bytes = readAll(path);
    const Layout layout = layoutOf(bytes);
    const std::uint64_t at = entryOffset(bytes, layout, index, tag);
    // The tag is the first two bytes of an entry: 0x0111 is stored as 11 01 in a little-endian
    // file. The entry keeps its place, so the directory may no longer be sorted by tag.
    bytes[static_cast<qsizetype>(at + (layout.bigEndian ? 0 : 1))] = static_cast<char>(newTag >> 8);
    bytes[static_cast<qsizetype>(at + (layout.bigEndian ? 1 : 0))] =
        static_cast<char>(newTag & 0xff);
    writeBytes(path, bytes);
}

std::vector<Strile> striles(const QString& path, int index) {
    std::string firstError;
    TIFFOpenOptions* openOptions = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(openOptions, keepError, &firstError);
    TIFFOpenOptionsSetWarningHandlerExtR(openOptions, ignoreWarning, nullptr);
    // The "c" turns off strip chopping, with which libtiff presents one large uncompressed strip
    // as several small ones. The indexes must match the values stored in the file, because
    // moveStrileToEnd uses them to patch the offsets field.
    TIFF* tiff = TIFFOpenExt(QFile::encodeName(path).constData(), "rc", openOptions);
    TIFFOpenOptionsFree(openOptions);
    if (!tiff || !TIFFSetDirectory(tiff, static_cast<tdir_t>(index))) {
        // fail throws, so the handle has to be closed first or it would leak.
        if (tiff) TIFFClose(tiff);
        fail(path + QStringLiteral(": no directory %1").arg(index));
    }
    std::vector<Strile> result(TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff)
                                                 : TIFFNumberOfStrips(tiff));
    for (std::uint32_t i = 0; i < result.size(); ++i) {
        result[i] = {TIFFGetStrileOffset(tiff, i), TIFFGetStrileByteCount(tiff, i)};
    }
    TIFFClose(tiff);
    return result;
}

namespace {

// Where the entry of `tag` lies in directory `index`.
std::uint64_t entryOffset(const QByteArray& bytes, const Layout& layout, int index,
                          std::uint16_t tag) {
    std::vector<std::uint64_t> directories;
    linkFields(bytes, layout, &directories);
    if (index < 0 || static_cast<std::size_t>(index) >= directories.size()) {
        fail(QStringLiteral("no directory %1").arg(index));
    }
    const std::uint64_t directory = directories[index];
    const std::uint64_t entries =
        readNumber(bytes, directory, layout.countSize(), layout.bigEndian);
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::uint64_t at = directory + layout.countSize() + i * layout.entrySize();
        // The first match wins if a tag occurs twice.
        if (readNumber(bytes, at, 2, layout.bigEndian) == tag) return at;
    }
    // moveStrileToEnd relies on this exception to tell tiled directories from stripped ones.
    fail(QStringLiteral("directory %1 has no tag %2").arg(index).arg(tag));
}

// Changes only the bytes in memory; the caller writes them to the file.
void putNumber(QByteArray& bytes, std::uint64_t at, int size, bool bigEndian, std::uint64_t value) {
    if (at + size > static_cast<std::uint64_t>(bytes.size())) fail(QStringLiteral("bad offset"));
    for (int i = 0; i < size; ++i) {
        const int shift = 8 * (bigEndian ? size - 1 - i : i);
        bytes[static_cast<qsizetype>(at + i)] = static_cast<char>(value >> shift & 0xff);
    }
}

// Bytes per value for the field types these edits support; any other type throws before anything
// is changed.
int typeSize(std::uint64_t type) {
    switch (type) {
        case 3:
            return 2;
        case 5:  // RATIONAL: two LONGs, numerator then denominator
            return 8;
        case 4:
            return 4;
        case 16:
            return 8;
        default:
            fail(QStringLiteral("type %1 is not an offset type").arg(type));
    }
}

}  // namespace

void setFieldValue(const QString& path, int index, std::uint16_t tag, std::uint64_t valueIndex,
                   std::uint64_t value) {
    QByteArray bytes = readAll(path);
    const Layout layout = layoutOf(bytes);
    const std::uint64_t entry = entryOffset(bytes, layout, index, tag);
    const std::uint64_t type = readNumber(bytes, entry + 2, 2, layout.bigEndian);
    int size = typeSize(type);
    const int countSize = layout.bigTiff ? 8 : 4;
    const std::uint64_t count = readNumber(bytes, entry + 4, countSize, layout.bigEndian);
    const std::uint64_t field = entry + 4 + countSize;
    // A RATIONAL is addressed as two 4-byte halves, so valueIndex counts halves while count still
    // counts whole pairs of 8 bytes.
    if (type == 5) size = 4;
    // Values that fit in the offset-sized slot lie in the entry itself; otherwise the slot holds
    // their offset. One RATIONAL takes 8 bytes, so it is pointed to in a classic file (8 > 4) but
    // inline in BigTIFF (8 <= 8).
    const std::uint64_t values =
        count * (type == 5 ? 8 : size) <= static_cast<std::uint64_t>(layout.offsetSize())
            ? field
            : readNumber(bytes, field, layout.offsetSize(), layout.bigEndian);
    putNumber(bytes, values + valueIndex * size, size, layout.bigEndian, value);
    writeBytes(path, bytes);
}

void setFieldCount(const QString& path, int index, std::uint16_t tag, std::uint64_t count) {
    QByteArray bytes = readAll(path);
    const Layout layout = layoutOf(bytes);
    const std::uint64_t entry = entryOffset(bytes, layout, index, tag);
    // Only the number changes; no values are added or moved. setFieldValue uses this count to
    // decide whether values are inline, so raising it can make a later call take an inline value
    // for an offset. Set values first, then the count.
    putNumber(bytes, entry + 4, layout.bigTiff ? 8 : 4, layout.bigEndian, count);
    writeBytes(path, bytes);
}

void scrambleBytes(const QString& path, std::uint64_t offset, std::uint64_t length) {
    QByteArray bytes = readAll(path);
    // Checked before the loop, so a range past the end leaves the file untouched.
    if (offset + length > static_cast<std::uint64_t>(bytes.size())) {
        fail(QStringLiteral("offset %1 is past the end").arg(offset));
    }
    for (std::uint64_t i = 0; i < length; ++i) {
        bytes[static_cast<qsizetype>(offset + i)] = static_cast<char>(i % 2 ? 0xFF : 0x00);
    }
    writeBytes(path, bytes);
}

void moveStrileToEnd(const QString& path, int index, int strile) {
    const std::vector<Strile> all = striles(path, index);
    if (strile < 0 || static_cast<std::size_t>(strile) >= all.size()) {
        fail(QStringLiteral("no strip or tile %1").arg(strile));
    }
    QByteArray bytes = readAll(path);
    // Taken before the append, so it is the offset at which the copy will start.
    const std::uint64_t end = static_cast<std::uint64_t>(bytes.size());
    // mid returns an array of its own, so growing bytes does not disturb the source. The original
    // data stays where it was, just no longer pointed to, and the byte count field remains right
    // because the copy has the same length.
    bytes.append(bytes.mid(static_cast<qsizetype>(all[strile].offset),
                           static_cast<qsizetype>(all[strile].byteCount)));
    // Strips or tiles: whichever offsets field the directory has.
    const Layout layout = layoutOf(bytes);
    std::uint16_t offsetsTag = 273;
    // Tries the strip offsets tag and falls back to the tile one. The result is not needed, only
    // whether the lookup throws.
    try {
        entryOffset(bytes, layout, index, offsetsTag);
    } catch (const std::runtime_error&) {
        offsetsTag = 324;
    }
    // Must come before setFieldValue, which reads the file again and writes it back whole; the
    // copy has to be on disk by then.
    writeBytes(path, bytes);
    setFieldValue(path, index, offsetsTag, static_cast<std::uint64_t>(strile), end);
}

}  // namespace testing_support
