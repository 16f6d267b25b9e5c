/*
 * Derives an image's physical size from its pixels and resolution, and sorts it by paper,
 * orientation and colour. pixelsPerInch() decides whether a resolution is usable; when it refuses
 * one, sizeInMm() is empty, paperOf() answers unknown and orientationOf() falls back to the
 * pixels. A caller that needs both classes can compute the size once and pass it to the overloads.
 * The only shared data are constant tables, so calls may come in any order.
 */
#include "imaging/page_class.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace imaging {

namespace {

// A0 must stay first and ANSI-E last, because paperOf() takes them by position as the limits for
// oversize. Each size gives its short side first, as the matching expects.
constexpr std::array kPaperSizes{
    PaperSize{"A0", 841, 1189},         PaperSize{"A1", 594, 841},
    PaperSize{"A2", 420, 594},          PaperSize{"A3", 297, 420},
    PaperSize{"A4", 210, 297},          PaperSize{"A5", 148, 210},
    PaperSize{"A6", 105, 148},          PaperSize{"B4", 250, 353},
    PaperSize{"B5", 176, 250},          PaperSize{"Letter", 215.9, 279.4},
    PaperSize{"Legal", 215.9, 355.6},   PaperSize{"Tabloid", 279.4, 431.8},
    PaperSize{"ANSI-C", 431.8, 558.8},  PaperSize{"ANSI-D", 558.8, 863.6},
    PaperSize{"ANSI-E", 863.6, 1117.6},
};

// These must be the same words that colourOf() returns; nothing but care keeps the two in step.
constexpr std::array<const char*, 6> kColourNames{"bilevel", "grey", "palette",
                                                  "rgb",     "cmyk", "other"};

constexpr double kMmPerInch = 25.4;
constexpr double kCmPerInch = 2.54;
constexpr double kLowestPerInch = 10;
constexpr double kHighestPerInch = 100'000;

// How far a side may be off a standard one: 2 % of it or 3 mm, whichever is larger.
double tolerance(double side) {
    // The two limits meet at 150 mm: A6's short side of 105 mm gets 3 mm, A4's long side of 297 mm
    // gets 5.94 mm.
    return std::max(0.02 * side, 3.0);
}

bool within(double side, double standard) {
    return std::abs(side - standard) <= tolerance(standard);
}

// Whether a sheet of short x long fits on paper, in the paper's tolerance.
bool fitsOn(double shortMm, double longMm, const PaperSize& paper) {
    return shortMm <= paper.shortMm + tolerance(paper.shortMm) &&
           longMm <= paper.longMm + tolerance(paper.longMm);
}

}  // namespace

std::span<const PaperSize> paperSizes() {
    return kPaperSizes;
}

std::span<const char* const> colourNames() {
    return kColourNames;
}

std::optional<double> pixelsPerInch(double resolution, std::optional<std::uint16_t> unit) {
    if (!std::isfinite(resolution) || !unit) return std::nullopt;
    double perInch = 0;
    if (*unit == 2) {
        perInch = resolution;
    } else if (*unit == 3) {
        // 118.11 pixels per centimetre come to about 300 per inch.
        perInch = resolution * kCmPerInch;
    } else {
        return std::nullopt;
    }
    // The lower bound also drops zero and negative values, so sizeInMm() never divides by less
    // than 10.
    if (perInch < kLowestPerInch || perInch > kHighestPerInch) return std::nullopt;
    return perInch;
}

std::optional<SizeMm> sizeInMm(const ImageFacts& facts) {
    const auto x = pixelsPerInch(facts.xResolution, facts.unit);
    const auto y = pixelsPerInch(facts.yResolution, facts.unit);
    if (!facts.width || !facts.length || !x || !y) return std::nullopt;
    // Each side uses its own resolution, since the two may differ. 2480 pixels at 300 per inch are
    // 2480 / 300 x 25.4, about 210 mm.
    return SizeMm{*facts.width / *x * kMmPerInch, *facts.length / *y * kMmPerInch};
}

const char* paperOf(const ImageFacts& facts) {
    return paperOf(sizeInMm(facts));
}

const char* paperOf(const std::optional<SizeMm>& size) {
    if (!size) return kUnknown;
    // Sorting the sides makes a sheet and the same sheet turned by 90 degrees match alike.
    const double shortMm = std::min(size->width, size->length);
    const double longMm = std::max(size->width, size->length);
    const PaperSize* nearest = nullptr;
    double nearestDistance = 0;
    for (const PaperSize& paper : kPaperSizes) {
        if (!within(shortMm, paper.shortMm) || !within(longMm, paper.longMm)) continue;
        // Deviations count relative to each side. A sheet of 212 x 297 mm is about 0.0095 from A4,
        // while Letter is already skipped because its long side is 17.6 mm off. On equal distances
        // the earlier size in the table stays.
        const double distance = std::hypot((shortMm - paper.shortMm) / paper.shortMm,
                                           (longMm - paper.longMm) / paper.longMm);
        if (!nearest || distance < nearestDistance) {
            nearest = &paper;
            nearestDistance = distance;
        }
    }
    if (nearest) return nearest->name;
    const PaperSize& a0 = kPaperSizes.front();
    const PaperSize& ansiE = kPaperSizes.back();
    // Both limits are needed, as A0 is longer but ANSI-E wider: 860 x 1000 mm is too wide for A0
    // yet fits on ANSI-E, so it is "other". A strip of 300 x 2000 mm fits on neither and is
    // oversize.
    if (!fitsOn(shortMm, longMm, a0) && !fitsOn(shortMm, longMm, ansiE)) return kOversize;
    return kOtherPaper;
}

const char* orientationOf(const ImageFacts& facts) {
    return orientationOf(facts, sizeInMm(facts));
}

const char* orientationOf(const ImageFacts& facts, const std::optional<SizeMm>& size) {
    double width = 0;
    double length = 0;
    if (size) {
        // As the reports show it, to a tenth of a millimetre.
        width = std::round(size->width * 10);
        length = std::round(size->length * 10);
    } else if (facts.width && facts.length) {
        // Pixels can mislead when the resolutions differ: 1728 x 1143 is landscape here, but at
        // 204 x 98 per inch it measures about 215 x 296 mm and is portrait.
        width = *facts.width;
        length = *facts.length;
    } else {
        return kUnknown;
    }
    // Exact comparison works because both sides are whole numbers by now: 210.02 and 209.98 mm
    // both round to 2100 tenths and count as square.
    if (width == length) return "square";
    return width < length ? "portrait" : "landscape";
}

const char* colourOf(const ImageFacts& facts) {
    constexpr const char* kOther = "other";
    // Zero bits or samples are refused here, so the cases below need to test only the limits that
    // tell the classes apart.
    if (!facts.photometric || !facts.bits || !facts.samples || *facts.bits == 0 ||
        *facts.samples == 0) {
        return kOther;
    }
    const std::uint16_t bits = *facts.bits;
    const std::uint16_t samples = *facts.samples;
    switch (*facts.photometric) {
        case 0:  // min-is-white
        case 1:  // min-is-black
            if (bits == 1) return samples == 1 ? "bilevel" : kOther;
            return samples <= 2 ? "grey" : kOther;  // 2: grey with alpha
        case 3:
            return samples == 1 ? "palette" : kOther;
        case 2:   // RGB
        case 6:   // YCbCr
        case 8:   // CIELab
        case 9:   // ICCLab
        case 10:  // ITULab
            // Extra samples, such as alpha, are accepted, and the bit depth plays no part.
            return samples >= 3 ? "rgb" : kOther;
        case 5:  // separated, as CMYK
            return samples >= 4 ? "cmyk" : kOther;
        default:
            return kOther;
    }
}

const char* unitName(std::optional<std::uint16_t> unit) {
    // An empty unit equals none of these numbers and so falls through to unknown.
    if (unit == 1u) return "none";
    if (unit == 2u) return "inch";
    if (unit == 3u) return "cm";
    return kUnknown;
}

const char* compressionShortName(std::uint32_t compression) {
    switch (compression) {
        case 1:
            return "none";
        case 2:
            return "ccitt-rle";
        case 3:
            return "ccitt-g3";
        case 4:
            return "ccitt-g4";
        case 5:
            return "lzw";
        case 6:
            return "ojpeg";
        case 7:
            return "jpeg";
        case 8:
        case 32946:  // the deflate code of before its registration
            return "deflate";
        case 32773:
            return "packbits";
        case 34661:
            return "jbig";
        case 34925:
            return "lzma";
        case 50000:
            return "zstd";
        case 50001:
            return "webp";
        case 34712:
            return "jpeg2000";
        // Callers must test for null before using the name as text; the number itself is then all
        // there is to show.
        default:
            return nullptr;
    }
}

}  // namespace imaging
