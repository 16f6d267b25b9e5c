// A message box that records what it was asked to show instead of blocking a test.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "controls/message_box.h"

namespace testing_support {

struct ShownBox {
    QString prompt;
    std::optional<QString> title;
};

class RecordingMessageBox : public platform::MessageBox {
public:
    void show(const QString& prompt, const std::optional<QString>& title) override {
        shown.push_back({prompt, title});
        if (onShow) onShow();
    }

    std::vector<ShownBox> shown;
    std::function<void()> onShow;  // runs while the box would be up
};

}  // namespace testing_support
