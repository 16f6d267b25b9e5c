#include "controls/screen_placement.h"

#include <algorithm>

#include <QPoint>
#include <QRect>

namespace platform {
namespace {

// The start of a span of length size that wants to begin at start, within [low, high).
int fitSpan(int start, int size, int low, int high) {
    return std::max(low, std::min(start, high - size));
}

}  // namespace

QPoint placeWithin(const QRect& window, const QRect& available) {
    return {fitSpan(window.left(), window.width(), available.left(),
                    available.left() + available.width()),
            fitSpan(window.top(), window.height(), available.top(),
                    available.top() + available.height())};
}

}  // namespace platform
