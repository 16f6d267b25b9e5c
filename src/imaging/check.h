// How far a file is checked besides the count of its pages.
#pragma once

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

}  // namespace imaging
