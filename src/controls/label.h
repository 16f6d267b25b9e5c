// A label: a caption on the window, optionally bordered, coloured or word-wrapped, with a Click.
#pragma once

#include <cstdint>
#include <optional>

#include <QLabel>

#include "controls/control.h"

class QColor;

namespace platform {

// The label's widget: a QLabel that reports a click (press and release over it) as clicked().
class LabelWidget : public QLabel {
    Q_OBJECT
public:
    explicit LabelWidget(QWidget* parent = nullptr) : QLabel(parent) {}

    // A single line of the palette's dark shade on all four sides, inside the label's rectangle.
    void setSingleLineBorder(bool border);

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

    const QString& caption() const;
    // Stores the caption at once; the widget shows it at the next frame.
    void setCaption(const QString& caption);
    // The caption prefix + the decimal text of number + suffix, or prefix + text: stored as its
    // parts and put together only when it is read or drawn. A run sets several captions per
    // file, and a frame draws one of every few hundred.
    void setCaption(const QString& prefix, std::int64_t number, const QString& suffix = {});
    void setCaption(const QString& prefix, const QString& text);

    // Start-up settings.
    void setBorder(bool singleLine);
    void setWordWrap(bool wrap);
    void setBackColor(const QColor& color);
    // Paints its own background, in the colour of the window behind it, so that a new caption
    // repaints the label alone rather than the window beneath it too.
    void setOpaque();
    // Whenever the caption does not fit, the whole of it is the label's tooltip and accessible
    // description, so it can still be read; otherwise there is no tooltip and the description is
    // the one given. The caption itself stays as it is set.
    void showWholeCaptionWhenCut(const QString& description);

private:
    void pushProperties() override;

    mutable QString caption_;
    // The parts of a caption not yet put together: prefix_, then number_ if any, then rest_.
    mutable bool assembled_ = true;
    QString prefix_;
    std::optional<std::int64_t> number_;
    QString rest_;
    // Set by showWholeCaptionWhenCut.
    std::optional<QString> description_;
};

}  // namespace platform
