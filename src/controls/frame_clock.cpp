/*
 * Collects changed controls and pushes them together when a single-shot timer fires. The first
 * schedule() starts the timer. Each control's scheduled_ flag mirrors its place in the list, so
 * repeated changes add no second entry.
 */
#include "controls/frame_clock.h"

#include <algorithm>

#include "controls/control.h"

namespace platform {

FrameClock::FrameClock(std::chrono::milliseconds frame) {
    timer_.setSingleShot(true);
    timer_.setInterval(frame);
    connect(&timer_, &QTimer::timeout, this, &FrameClock::flush);
}

FrameClock::~FrameClock() {
    for (Control* control : scheduled_) control->scheduled_ = false;
}

void FrameClock::schedule(Control& control) {
    if (control.scheduled_) return;
    control.scheduled_ = true;
    scheduled_.push_back(&control);
    if (!timer_.isActive()) timer_.start();
}

void FrameClock::cancel(Control& control) {
    if (!control.scheduled_) return;
    control.scheduled_ = false;
    scheduled_.erase(std::remove(scheduled_.begin(), scheduled_.end(), &control), scheduled_.end());
}

void FrameClock::flush() {
    timer_.stop();
    std::vector<Control*> due;
    // Emptied before the loop, so a push that schedules a control fills the next frame's list.
    due.swap(scheduled_);
    for (Control* control : due) {
        control->scheduled_ = false;
        control->pushToWidget();
    }
}

}  // namespace platform
