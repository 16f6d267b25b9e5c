#include "controls/progress_accessible.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace platform {
namespace {

// The widget whose width is the bar's whole, kept on the bar as a property.
constexpr char kWhole[] = "orvinta_progress_whole";

int percentOf(const QWidget* bar) {
    const auto* whole = bar->property(kWhole).value<QWidget*>();
    if (!whole || whole->width() <= 0) return 0;
    return std::clamp(static_cast<int>(std::lround(100.0 * bar->width() / whole->width())), 0, 100);
}

class ProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ProgressAccessible(QWidget* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return percentOf(widget()); }
    void setCurrentValue(const QVariant&) override {}  // the user cannot set it
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }
};

QAccessibleInterface* progressFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->property(kWhole).isValid()) return new ProgressAccessible(widget);
    return nullptr;
}

// Tells the tools when the bar's width, and so its value, changes.
class ValueNotifier : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && QAccessible::isActive()) {
            auto* bar = static_cast<QWidget*>(watched);
            QAccessibleValueChangeEvent change(bar, percentOf(bar));
            QAccessible::updateAccessibility(&change);
        }
        return false;
    }
};

}  // namespace

void presentAsProgressIndicator(QWidget* bar, QWidget* whole, const QString& name) {
    static const bool installed = [] {
        QAccessible::installFactory(progressFactory);
        return true;
    }();
    Q_UNUSED(installed);
    bar->setProperty(kWhole, QVariant::fromValue(whole));
    // Qt keeps the first interface it made for a widget; one made before, as a label, goes.
    if (QAccessibleInterface* before = QAccessible::queryAccessibleInterface(bar);
        before && before->role() != QAccessible::ProgressBar) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(before));
    }
    bar->setAccessibleName(name);
    bar->installEventFilter(new ValueNotifier(bar));
}

}  // namespace platform
