/*
 * Nests a plain client widget inside a sunken QFrame.
 */
#include "controls/picture_box.h"

namespace platform {

PictureBox::PictureBox(QWidget* container, const QString& objectName, const TwipsRect& rect,
                       FrameClock& clock)
    : Control(new QFrame, container, objectName, rect, clock) {
    auto* frame = static_cast<QFrame*>(widget());
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setLineWidth(2);
    client_ = new QWidget(frame);
    client_->setObjectName(objectName + QStringLiteral("Client"));
    // Needs the border set first: a 100 by 60 frame with two-pixel lines leaves 96 by 56.
    client_->setGeometry(frame->contentsRect());
}

}  // namespace platform
