// What an image's facts come to for a bill or an archive's check: its size in millimetres, the
// standard paper size it is, its orientation, its colour, and the names the reports give its
// unit and compression. Pure functions of the facts, the same for every report.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "imaging/image_facts.h"

namespace imaging {

// A standard paper size by its short and long side.
struct PaperSize {
    const char* name;
    double shortMm;
    double longMm;
};

// ISO 216 A0 to A6, B4 and B5; US Letter, Legal, Tabloid (Ledger) and ANSI C, D and E.
std::span<const PaperSize> paperSizes();

// The names of the classes that are no standard size.
inline constexpr const char* kOversize = "oversize";  // larger than A0 and ANSI E
inline constexpr const char* kOtherPaper = "other";   // a size that matches none
inline constexpr const char* kUnknown = "unknown";    // the resolution is not known

// A resolution in pixels per inch, when it is known: a unit of inch or centimetre, and a value
// that a scanner can have (10 to 100,000 per inch). Anything else is unknown.
std::optional<double> pixelsPerInch(double resolution, std::optional<std::uint16_t> unit);

struct SizeMm {
    double width;
    double length;
};

// The image's size in millimetres, when its pixels and both resolutions are known.
std::optional<SizeMm> sizeInMm(const ImageFacts& facts);

// The nearest standard size within 2 % or 3 mm on each side, whichever is larger, in either
// orientation; else kOversize, kOtherPaper or kUnknown.
const char* paperOf(const ImageFacts& facts);
// The same for the size sizeInMm gave.
const char* paperOf(const std::optional<SizeMm>& size);

// "portrait", "landscape" or "square", by the size in millimetres where it is known, else by the
// pixels; "unknown" without a size.
const char* orientationOf(const ImageFacts& facts);
const char* orientationOf(const ImageFacts& facts, const std::optional<SizeMm>& size);

// "bilevel", "grey", "palette", "rgb" (also YCbCr and CIELab), "cmyk" or "other", from the
// photometric interpretation with the bits and samples.
const char* colourOf(const ImageFacts& facts);

// The colour names colourOf gives.
std::span<const char* const> colourNames();

// "inch", "cm", "none", or "unknown" for a unit outside 1 to 3.
const char* unitName(std::optional<std::uint16_t> unit);

// The short name of a compression ("none", "lzw", "ccitt-g4", ...), null for one not known here.
const char* compressionShortName(std::uint32_t compression);

// A4's area, 210 x 297 mm, in square metres.
inline constexpr double kA4SquareMetres = 0.06237;

}  // namespace imaging
