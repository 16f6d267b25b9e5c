// How far a file is checked besides the count of its pages.
#pragma once

#include <cstdint>

namespace imaging {

enum class Check {
    // The directory chain only: every directory reached, readable and holding an image.
    Count,
    // Also each page's strips or tiles: all there, with data where the compression needs it,
    // and wholly inside the file.
    Extents,
    // Also every strip or tile decoded.
    Decode,
};

// What a decode may take on: a page beyond it is reported as too large to decode, not decoded.
struct DecodeLimits {
    // The pixels of a page (its width times its length). An A0 page scanned at 1,200 dpi has
    // 2.23 x 10^9; a page of a few KiB can claim 10^11 that take minutes to decode.
    static constexpr std::uint64_t kDefaultMaxPixels = 2'500'000'000;
    std::uint64_t maxPixels = kDefaultMaxPixels;
};

}  // namespace imaging
