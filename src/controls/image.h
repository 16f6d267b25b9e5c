// An image control: shows a fixed picture at its own size.
#pragma once

#include <QLabel>

#include "controls/control.h"

class QPixmap;

namespace platform {

class Image : public Control {
public:
    Image(QWidget* container, const QString& objectName, const TwipsRect& rect, FrameClock& clock,
          const QPixmap& picture);

    QLabel* picture() const { return static_cast<QLabel*>(widget()); }
};

}  // namespace platform
