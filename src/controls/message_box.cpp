/*
 * Builds a fresh QMessageBox for each call and blocks in exec() until it closes, though events are
 * still handled meanwhile.
 */
#include "controls/message_box.h"

#include <utility>

#include <QMessageBox>

namespace platform {

QtMessageBox::QtMessageBox(QWidget* owner, QString applicationTitle)
    : owner_(owner), applicationTitle_(std::move(applicationTitle)) {}

void QtMessageBox::show(const QString& prompt, const std::optional<QString>& title) {
    QMessageBox box(QMessageBox::NoIcon, title.value_or(applicationTitle_), prompt, QMessageBox::Ok,
                    owner_);
    box.setObjectName(QStringLiteral("messageBox"));
    // Markup characters in a prompt appear as typed.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace platform
