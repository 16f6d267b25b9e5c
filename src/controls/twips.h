// Conversion between twips, the unit of every control position and size, and Qt's pixels.
#pragma once

namespace platform {

// 1/1440 inch; 15 twips make one pixel on a 96-dot-per-inch display. Qt's widget coordinates are
// logical pixels, which Qt itself scales on a high-dpi screen, so 15 twips per logical pixel holds
// on every display.
inline constexpr double kTwipsPerPixel = 15.0;

// Returns the nearest whole number of logical pixels for a length in twips.
int twipsToPixels(double twips);

}  // namespace platform
