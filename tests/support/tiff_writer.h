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
    int width = 8;                  // of every page, 8-bit grey
    int height = 8;
};

// Writes a TIFF file of `pages` pages; throws std::runtime_error when libtiff cannot.
void writeTiff(const QString& path, int pages, const TiffOptions& options = {});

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

}  // namespace testing_support
