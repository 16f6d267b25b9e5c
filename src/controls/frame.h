// A frame: a titled border that holds other controls.
#pragma once

#include <QGroupBox>

#include "controls/control.h"

namespace platform {

class Frame : public Control {
public:
    Frame(QWidget* container, const QString& objectName, const TwipsRect& rect, FrameClock& clock,
          const QString& caption = {});

    QGroupBox* box() const { return static_cast<QGroupBox*>(widget()); }
    QString caption() const { return box()->title(); }
};

}  // namespace platform
