/*
 * Puts the pixmap in a QLabel, unscaled and top-left aligned, so a smaller rectangle cuts right
 * and bottom.
 */
#include "controls/image.h"

#include <QPixmap>

namespace platform {

Image::Image(QWidget* container, const QString& objectName, const TwipsRect& rect,
             FrameClock& clock, const QPixmap& picture)
    : Control(new QLabel, container, objectName, rect, clock) {
    this->picture()->setPixmap(picture);
    this->picture()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

}  // namespace platform
