/*
 * Halves round away from zero: 22.5 twips give 2 pixels.
 */
#include "controls/twips.h"

#include <cmath>

namespace platform {

int twipsToPixels(double twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

}  // namespace platform
