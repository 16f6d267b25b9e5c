// A label: a caption on the window, optionally bordered, coloured or word-wrapped, with a Click.
#pragma once

#include <QLabel>

#include "platform/control.h"

class QColor;

namespace platform {

// The label's widget: a QLabel that reports a click (press and release over it) as clicked().
class LabelWidget : public QLabel {
    Q_OBJECT
public:
    explicit LabelWidget(QWidget* parent = nullptr) : QLabel(parent) {}

    // A single line of the palette's dark shade on all four sides, inside the label's rectangle.
    void setSingleLineBorder(bool border);
    bool hasSingleLineBorder() const { return border_; }

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool pressed_ = false;
    bool border_ = false;
};

class Label : public Control {
public:
    Label(QWidget* container, const QString& objectName, const TwipsRect& rect, FrameClock& clock,
          const QString& caption = {});

    LabelWidget* label() const { return static_cast<LabelWidget*>(widget()); }

    const QString& caption() const { return caption_; }
    // Stores the caption at once; the widget shows it at the next frame.
    void setCaption(const QString& caption);

    // Start-up settings.
    void setBorder(bool singleLine);
    void setWordWrap(bool wrap);
    void setBackColor(const QColor& color);

private:
    void pushProperties() override;

    QString caption_;
};

}  // namespace platform
