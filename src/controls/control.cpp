/*
 * Keeps a control's rectangle in twips and applies it to its widget in pixels. The constructor
 * applies it at once, while setWidth stores the new width and schedules the control on the frame
 * clock, leaving the resize to pushToWidget. Font, visibility and accessible texts go straight to
 * the widget.
 */
#include "controls/control.h"

#include <QFont>
#include <QWidget>

#include "controls/frame_clock.h"
#include "controls/twips.h"

namespace platform {

Control::Control(QWidget* widget, QWidget* container, const QString& objectName,
                 const TwipsRect& rect, FrameClock& clock)
    : widget_(widget), rect_(rect), clock_(clock) {
    widget_->setObjectName(objectName);
    if (container) widget_->setParent(container);
    widget_->setGeometry(twipsToPixels(rect_.left), twipsToPixels(rect_.top),
                         twipsToPixels(rect_.width), twipsToPixels(rect_.height));
}

Control::~Control() {
    clock_.cancel(*this);
    delete widget_.data();  // null when the container's destruction took the widget already
}

void Control::setWidth(float twips) {
    rect_.width = twips;
    changed();
}

void Control::setFont(const QFont& font) {
    widget_->setFont(font);
}

void Control::setVisible(bool visible) {
    widget_->setVisible(visible);
}

void Control::setAccessibleName(const QString& name) {
    widget_->setAccessibleName(name);
}

void Control::setAccessibleDescription(const QString& description) {
    widget_->setAccessibleDescription(description);
}

void Control::changed() {
    clock_.schedule(*this);
}

void Control::pushToWidget() {
    // The container may have destroyed the widget while this control still exists.
    if (!widget_) return;
    // Size only: the position stays as the constructor set it.
    widget_->resize(twipsToPixels(rect_.width), twipsToPixels(rect_.height));
    pushProperties();
}

}  // namespace platform
