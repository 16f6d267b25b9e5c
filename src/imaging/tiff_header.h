// The header of a TIFF file, read and checked before libtiff sees the file.
#pragma once

#include <cstdint>
#include <optional>

#include <QString>

namespace imaging {

class FileSource;

// The layout of a classic TIFF or BigTIFF file, and where its main chain begins.
struct TiffHeader {
    bool bigEndian = false;
    bool bigTiff = false;
    std::uint64_t firstDirectory = 0;

    int countSize() const { return bigTiff ? 8 : 2; }  // a directory's entry count
    int entrySize() const { return bigTiff ? 20 : 12; }
    int offsetSize() const { return bigTiff ? 8 : 4; }  // a directory's link to the next
};

// Reads the header of file into header; returns why it is not that of a TIFF file with pages.
std::optional<QString> readTiffHeader(FileSource& file, TiffHeader& header);

// The number of `bytes` bytes at p in the file's byte order.
std::uint64_t readNumber(const unsigned char* p, int bytes, bool bigEndian);

}  // namespace imaging
