// A picture box: a sunken panel whose client area (inside the border) holds other controls and
// clips them.
#pragma once

#include <QFrame>

#include "controls/control.h"

namespace platform {

class PictureBox : public Control {
public:
    PictureBox(QWidget* container, const QString& objectName, const TwipsRect& rect,
               FrameClock& clock);

    QWidget* clientArea() const override { return client_; }

private:
    QWidget* client_;
};

}  // namespace platform
