/*
 * Wraps a new QGroupBox whose title is set once, directly, without the clock.
 */
#include "controls/frame.h"

namespace platform {

Frame::Frame(QWidget* container, const QString& objectName, const TwipsRect& rect,
             FrameClock& clock, const QString& caption)
    : Control(new QGroupBox(caption), container, objectName, rect, clock) {}

}  // namespace platform
