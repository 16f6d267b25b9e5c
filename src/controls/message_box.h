// The modal message box with a single OK button. Everything that shows a box goes through this
// seam, so that tests record boxes instead of blocking on them.
#pragma once

#include <optional>

#include <QString>

class QWidget;

namespace platform {

class MessageBox {
public:
    virtual ~MessageBox() = default;

    // Shows prompt and waits for OK. A box with no title of its own shows the application title.
    virtual void show(const QString& prompt,
                      const std::optional<QString>& title = std::nullopt) = 0;
};

// The real box, owned by a window (may be null).
class QtMessageBox : public MessageBox {
public:
    QtMessageBox(QWidget* owner, QString applicationTitle);

    void show(const QString& prompt, const std::optional<QString>& title) override;

private:
    QWidget* owner_;
    QString applicationTitle_;
};

}  // namespace platform
