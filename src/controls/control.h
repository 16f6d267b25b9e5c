// The base of every control: a Qt widget placed in twips, whose properties are pushed to the
// widget at the next frame of the FrameClock rather than on every change.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "controls/twips_rect.h"

class QFont;

namespace platform {

class FrameClock;

class Control {
public:
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    QWidget* widget() const { return widget_; }

    // The widget into which contained controls are placed; the control's own widget for most kinds.
    virtual QWidget* clientArea() const { return widget_; }

    float left() const { return rect_.left; }
    float top() const { return rect_.top; }
    float width() const { return rect_.width; }
    float height() const { return rect_.height; }

    // Keeps the exact single-precision value in twips; the widget gets the nearest whole pixel
    // size at the next frame.
    void setWidth(float twips);

    // Start-up settings, applied to the widget at once.
    void setFont(const QFont& font);
    void setVisible(bool visible);
    void setAccessibleName(const QString& name);
    void setAccessibleDescription(const QString& description);

    // Writes the properties to the widget now; called by the FrameClock.
    void pushToWidget();

protected:
    // Takes ownership of widget, places it in container (may be null) and names it objectName.
    // The clock must outlive the control.
    Control(QWidget* widget, QWidget* container, const QString& objectName, const TwipsRect& rect,
            FrameClock& clock);

    // Marks the properties for the next frame.
    void changed();

    // Writes the properties of the derived kind (a caption, say) to the widget.
    virtual void pushProperties() {}

private:
    friend class FrameClock;

    QPointer<QWidget> widget_;
    TwipsRect rect_;
    FrameClock& clock_;
    bool scheduled_ = false;
};

}  // namespace platform
