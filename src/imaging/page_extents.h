// Checks that a page's strips or tiles are all there and lie wholly inside the file, from the
// entries of its directory: as many offsets and byte counts as its size, rows per strip or tile
// size and planar configuration need, no byte count of 0, none reaching past the file's end.
// As libtiff reads them: a tiled page's tiles may be listed under the strip tags; an
// uncompressed page of one strip or tile (a plane) without byte counts has them estimated from
// its rows; a strip or tile of
// offset 0 and byte count 0 is an empty block of a sparse file (read as zeros), no damage.
// Shown the entries as the walk of the chain reads them, it reads only the offset and byte count
// arrays that lie outside the directory's entries, and those around the window of the walk.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QString>

#include "imaging/tiff_header.h"

namespace imaging {

class FileSource;

class PageExtents {
public:
    PageExtents(FileSource& file, const TiffHeader& header);
    ~PageExtents();
    PageExtents(const PageExtents&) = delete;
    PageExtents& operator=(const PageExtents&) = delete;

    // Begins the entries of the next page.
    void startPage();

    // Shown each entry of the page's directory, whole as the file holds it (12 bytes, 20 in
    // BigTIFF).
    void entry(const unsigned char* field);

    // Checks page (from 1), whose entries have all been shown, unless an earlier page failed;
    // the first failure is kept.
    void checkPage(std::int64_t page);

    // The first page whose strips or tiles are not all there, and why.
    const std::optional<QString>& damage() const { return damage_; }

    // The strips and tiles of the pages checked that are empty blocks (offset and byte count 0).
    std::int64_t emptyBlocks() const { return emptyBlocks_; }

    // The number of the page's field, by which the check knows it.
    enum Field {
        kWidth,
        kLength,
        kSamples,
        kRowsPerStrip,
        kPlanar,
        kTileWidth,
        kTileLength,
        kStripOffsets,
        kStripByteCounts,
        kTileOffsets,
        kTileByteCounts,
        kCompression,
        kBits,
        kFields,
    };

private:
    // One field of the page as its entry gives it: the value's type, count and its 4 or 8 bytes
    // (the value itself, or the offset of the values elsewhere in the file).
    struct Entry {
        bool present = false;
        std::uint16_t type = 0;
        std::uint64_t count = 0;
        unsigned char value[8] = {};
    };

    std::optional<QString> check(std::int64_t page);
    // The first value of a numeric field, or fallback when it is absent.
    std::optional<std::uint64_t> scalar(Field field, std::uint64_t fallback) const;
    // Where the values of an offsets or byte counts field are: in its entry, or in the file.
    struct Array {
        const Entry* entry = nullptr;
        int size = 0;  // of each value, in bytes
        bool inlined = false;
        std::uint64_t offset = 0;  // of the values in the file, when not inlined
        bool estimated = false;    // byte counts only: none in the file, each estimated
    };

    // The byte count of the one strip or tile of each plane of an uncompressed page that has
    // none, as libtiff estimates it: the bytes its rows take (rows rows of width pixels). None
    // for a compressed page, or one whose row size cannot be known.
    std::optional<std::uint64_t> estimate(std::uint64_t width, std::uint64_t rows,
                                          std::uint64_t samples, bool planar);

    // Checks `needed` strips or tiles of the offsets and byte counts fields.
    std::optional<QString> checkExtents(std::int64_t page, const char* unit, Field offsetsField,
                                        Field countsField, std::uint64_t needed,
                                        std::optional<std::uint64_t> estimate);
    // Checks that the field holds `needed` numbers where the file has room for them, and sets
    // array to where they are.
    std::optional<QString> checkArray(std::int64_t page, Field field, std::uint64_t needed,
                                      Array& array) const;
    // Reads the offsets and byte counts of the `needed` strips or tiles, and checks that each
    // lies wholly inside the file.
    std::optional<QString> scanStriles(std::int64_t page, const char* unit, const Array& offsets,
                                       const Array& counts, std::uint64_t needed,
                                       std::optional<std::uint64_t> estimate);

    FileSource& file_;
    TiffHeader header_;
    Entry entries_[kFields];
    std::optional<QString> damage_;
    std::int64_t emptyBlocks_ = 0;
    // Reused for the arrays of every page of the file; allocated at the first page that needs it.
    std::unique_ptr<unsigned char[]> buffer_;
};

// number with a comma between each group of three digits: 25,372.
QString withThousands(std::uint64_t number);

}  // namespace imaging
