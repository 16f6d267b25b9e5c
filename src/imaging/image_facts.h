// What one image of a file's main chain is, as its directory's entries state it: whether it is a
// page or a reduced copy or mask of one, its size in pixels, its resolution, how its pixels are
// coded and compressed. Nothing here is derived; a field the directory does not state, or states
// in a form that cannot be read, is empty, and the TIFF defaults stand where the format gives one.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace imaging {

// What an image of the chain is to its file. A reduced-resolution copy (a thumbnail, a preview, a
// pyramid level) or a transparency mask is no page of its own.
enum class ImageKind : std::uint8_t { Page, Reduced, Mask };

// How a directory's NewSubfileType and old-style SubfileType values mark its image.
struct SubfileMarks {
    std::optional<std::uint64_t> newSubfileType;  // tag 254
    std::optional<std::uint64_t> subfileType;     // tag 255
};

// The kind the marks give: bit 0 of NewSubfileType or SubfileType 2 a reduced copy, else bit 2 of
// NewSubfileType a mask.
ImageKind kindOf(const SubfileMarks& marks);

struct ImageFacts {
    ImageKind kind = ImageKind::Page;
    std::optional<std::uint32_t> width;   // ImageWidth, pixels
    std::optional<std::uint32_t> length;  // ImageLength, pixels
    // XResolution and YResolution, pixels per unit as stated: NaN when absent or not a number.
    double xResolution = std::numeric_limits<double>::quiet_NaN();
    double yResolution = std::numeric_limits<double>::quiet_NaN();
    std::optional<std::uint16_t> unit = 2;  // ResolutionUnit: 1 none, 2 inch, 3 centimetre
    std::optional<std::uint16_t> photometric;
    std::optional<std::uint16_t> bits = 1;  // BitsPerSample, of the first sample
    std::optional<std::uint16_t> samples = 1;
    std::optional<std::uint32_t> compression = 1;
};

}  // namespace imaging
