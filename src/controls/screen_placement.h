// Where a window of a fixed place goes on a screen that may be too small for that place (a high
// scale factor, a small screen).
#pragma once

class QPoint;
class QRect;

namespace platform {

// The top-left corner for window: its own when it lies wholly inside available, otherwise moved
// just enough to lie inside; a window larger than available keeps its top-left corner on it.
QPoint placeWithin(const QRect& window, const QRect& available);

}  // namespace platform
