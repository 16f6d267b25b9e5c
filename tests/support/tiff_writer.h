// Writes small multi-page TIFF files with libtiff for tests and benchmarks, and edits their
// bytes afterwards to make the damaged files that a count must reject.
#pragma once

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QString>

namespace testing_support {

struct TiffOptions {
    bool bigEndian = false;         // "MM" instead of "II"
    bool bigTiff = false;           // 64-bit offsets
    std::uint16_t compression = 1;  // a libtiff COMPRESSION_* value; 1 is none
    int subIfdsPerPage = 0;         // reduced-resolution images hung off each page: not pages
    bool thumbnails = false;        // a reduced-resolution image after each page, in the chain
    double resolution = 0;          // pixels per inch across and down; 0 writes none
    int width = 8;                  // of every page, 8-bit grey unless told otherwise
    int height = 8;
    int samplesPerPixel = 1;      // 3: RGB
    int bitsPerSample = 8;        // 1: bilevel (white is 0), as fax compressions need
    int rowsPerStrip = 0;         // 0: the page in one strip
    int tileSize = 0;             // more than 0: square tiles of this size (a multiple of 16)
    bool patterned = false;       // pixels that vary over the page, rather than one shade a page
    bool separatePlanes = false;  // each sample in strips of its own (strips only, 8 bits)
};

// Where a strip or tile lies in the file, as libtiff reads it.
struct Strile {
    std::uint64_t offset = 0;
    std::uint64_t byteCount = 0;
};

// Writes a TIFF file of `pages` pages; throws std::runtime_error when libtiff cannot.
void writeTiff(const QString& path, int pages, const TiffOptions& options = {});

// The bytes of a TIFF file of `pages` pages as writeTiff writes it, to write many copies cheaply;
// throws std::runtime_error when libtiff cannot.
QByteArray tiffBytes(int pages, const TiffOptions& options = {});

// Writes bytes as the whole file; throws std::runtime_error on failure.
void writeBytes(const QString& path, const QByteArray& bytes);

// Returns the offsets of the directories of the main chain, first to last, read from the file's
// bytes (either byte order, classic or BigTIFF); throws std::runtime_error on a damaged chain.
std::vector<std::uint64_t> directoryOffsets(const QString& path);

// Points the header's first-directory offset at `target`.
void setFirstDirectory(const QString& path, std::uint64_t target);

// Points the next-directory link of the main chain's directory `index` (from 0) at `target`;
// 0 ends the chain there.
void setNextDirectory(const QString& path, int index, std::uint64_t target);

// Cuts the file to its first `size` bytes, or makes it that long with zeros (a sparse file where
// the file system has holes).
void truncateFile(const QString& path, std::uint64_t size);

// Changes the tag of the entry that holds `tag` in the main chain's directory `index` to newTag.
void renameTag(const QString& path, int index, std::uint16_t tag, std::uint16_t newTag);

// The strips or tiles of the main chain's directory `index` (from 0), in the file's order.
std::vector<Strile> striles(const QString& path, int index);

// Sets value number `valueIndex` (from 0) of the field `tag` of the main chain's directory
// `index`, where the entry holds it or where it points to, in the field's own type (a RATIONAL's
// numerator is value 0, its denominator value 1).
void setFieldValue(const QString& path, int index, std::uint16_t tag, std::uint64_t valueIndex,
                   std::uint64_t value);

// Sets the number of values the entry of field `tag` of directory `index` says it has.
void setFieldCount(const QString& path, int index, std::uint16_t tag, std::uint64_t count);

// Overwrites `length` bytes at offset with a pattern no encoder writes there.
void scrambleBytes(const QString& path, std::uint64_t offset, std::uint64_t length);

// Copies the bytes of strip or tile `strile` of directory `index` to the end of the file and
// points the page at the copy, as a writer that puts its directories first leaves the last one.
void moveStrileToEnd(const QString& path, int index, int strile);

}  // namespace testing_support
