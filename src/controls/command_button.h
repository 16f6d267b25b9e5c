// A command button with a caption; its Click is the QPushButton's clicked().
#pragma once

#include <QPushButton>

#include "controls/control.h"

namespace platform {

class CommandButton : public Control {
public:
    CommandButton(QWidget* container, const QString& objectName, const TwipsRect& rect,
                  FrameClock& clock, const QString& caption);

    QPushButton* button() const { return static_cast<QPushButton*>(widget()); }

    QString caption() const { return button()->text(); }

    // The window's default button: the Enter key presses it unless another button has the focus.
    void setDefault(bool isDefault);
};

}  // namespace platform
