// Reads what an image is from its directory's entries as the walk of the chain shows them, the
// few values held outside the entries (a rational resolution, the bits of three samples) from
// the window the walk has read where they lie in it, otherwise with one read beside it.
#pragma once

#include <cstdint>

#include "imaging/image_facts.h"
#include "imaging/tiff_header.h"

namespace imaging {

class FileSource;

class ImageFactsReader {
public:
    ImageFactsReader(FileSource& file, const TiffHeader& header) : file_(file), header_(header) {}

    // Begins the entries of the next directory.
    void startImage();

    // Shown each entry of the directory, whole as the file holds it (12 bytes, 20 in BigTIFF).
    void entry(const unsigned char* field);

    // The image whose entries have all been shown, its kind left to the caller. Reads the values
    // that lie outside the entries; a value that cannot be read is left unknown.
    ImageFacts finishImage();

private:
    // The fields read; each keeps its entry's type, count and 4 or 8 bytes.
    enum Field {
        kWidth,
        kLength,
        kBits,
        kCompression,
        kPhotometric,
        kSamples,
        kXResolution,
        kYResolution,
        kUnit,
        kFields,
    };
    struct Entry {
        bool present = false;
        std::uint16_t type = 0;
        std::uint64_t count = 0;
        unsigned char value[8] = {};
    };

    // The first value of an integer field, when it is one and within 32 bits.
    std::optional<std::uint64_t> integer(Field field);
    // The first value of a numeric field as a double, NaN when it cannot be read.
    double real(Field field);
    // The first `size` bytes of field's values: in the entry, or where it points.
    bool firstValue(const Entry& entry, int size, unsigned char* out);

    FileSource& file_;
    TiffHeader header_;
    Entry entries_[kFields];
    // The values of the image held outside its entries, when they lie close together but not
    // in the walk's window: read with one read, which leaves the window as it is.
    unsigned char near_[256];
    std::uint64_t nearStart_ = 0;
    std::uint64_t nearLength_ = 0;
};

}  // namespace imaging
