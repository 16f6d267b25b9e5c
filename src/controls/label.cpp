/*
 * Turns stored captions into label text, and left-button presses and releases into clicks. Setting
 * a caption only stores it and calls changed(). pushProperties() later fetches it through
 * caption(), which joins any parts, and writes the readable text to the widget. Border, wrapping
 * and colours go to the widget directly.
 */
#include "controls/label.h"

#include <QColor>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include "system/file_name.h"

namespace platform {

void LabelWidget::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void LabelWidget::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    // Emitted last, so a slot that runs for long finds pressed_ already cleared and QLabel done
    // with the event.
    if (click) Q_EMIT clicked();
}

void LabelWidget::setSingleLineBorder(bool border) {
    border_ = border;
    // The caption keeps to the inside of the line, as within a one-pixel frame.
    const int inset = border ? 1 : 0;
    setContentsMargins(inset, inset, inset, inset);
    update();
}

void LabelWidget::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!border_) return;
    // QFrame draws a plain line in the text's colour and a sunken one in two shades; the border
    // is one line in the dark shade of a sunken panel's top and left.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height: a 100 by 20
    // label needs 99 by 19, or its right and bottom lines are lost.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

Label::Label(QWidget* container, const QString& objectName, const TwipsRect& rect,
             FrameClock& clock, const QString& caption)
    : Control(new LabelWidget, container, objectName, rect, clock), caption_(caption) {
    label()->setTextFormat(Qt::PlainText);
    label()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Called here because a virtual call from the base constructor would not reach Label's
    // pushProperties().
    pushToWidget();
}

// Joins the parts on the first read and keeps the result: "Done ", 12 and " files" give "Done 12
// files".
const QString& Label::caption() const {
    if (!assembled_) {
        caption_ = number_ ? prefix_ + QString::number(*number_) + rest_ : prefix_ + rest_;
        assembled_ = true;
    }
    return caption_;
}

void Label::setCaption(const QString& caption) {
    caption_ = caption;
    assembled_ = true;
    changed();
}

void Label::setCaption(const QString& prefix, std::int64_t number, const QString& suffix) {
    prefix_ = prefix;
    number_ = number;
    rest_ = suffix;
    assembled_ = false;
    changed();
}

void Label::setCaption(const QString& prefix, const QString& text) {
    prefix_ = prefix;
    // A number left from an earlier caption would otherwise appear between prefix and text.
    number_.reset();
    rest_ = text;
    assembled_ = false;
    changed();
}

void Label::setBorder(bool singleLine) {
    label()->setSingleLineBorder(singleLine);
}

void Label::setWordWrap(bool wrap) {
    label()->setWordWrap(wrap);
    label()->setAlignment(wrap ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignLeft | Qt::AlignVCenter);
}

void Label::setBackColor(const QColor& color) {
    QPalette palette = label()->palette();
    palette.setColor(QPalette::Window, color);
    label()->setPalette(palette);
    label()->setAutoFillBackground(true);
}

void Label::setOpaque() {
    label()->setAutoFillBackground(true);
}

void Label::showWholeCaptionWhenCut(const QString& description) {
    description_ = description;
    setAccessibleDescription(description);
    pushToWidget();
}

void Label::pushProperties() {
    // A file name's bytes that are not UTF-8 show as U+FFFD; the caption keeps them.
    const QString text = readableFileName(caption());
    label()->setText(text);
    if (!description_) return;
    // Text 120 pixels wide in a 100-pixel contents rectangle counts as cut; an exact fit does not.
    const bool cut =
        label()->fontMetrics().horizontalAdvance(text) > label()->contentsRect().width();
    const QString tip = cut ? text : QString();
    // Comparing first spares the widget a change event on frames that alter nothing.
    if (label()->toolTip() != tip) label()->setToolTip(tip);
    const QString& description = cut ? text : *description_;
    if (label()->accessibleDescription() != description)
        label()->setAccessibleDescription(description);
}

}  // namespace platform
