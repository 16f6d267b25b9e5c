/*
 * Creates the QPushButton without a parent and leaves its placing, parenting and deletion to
 * Control, then sets its default-button flags.
 */
#include "controls/command_button.h"

namespace platform {

CommandButton::CommandButton(QWidget* container, const QString& objectName, const TwipsRect& rect,
                             FrameClock& clock, const QString& caption)
    : Control(new QPushButton(caption), container, objectName, rect, clock) {
    button()->setAutoDefault(true);
}

void CommandButton::setDefault(bool isDefault) {
    button()->setDefault(isDefault);
}

}  // namespace platform
