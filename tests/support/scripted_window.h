// The program's window with its outside world scripted, for the window's tests and the
// benchmarks that drive it: boxes recorded instead of shown, a folder browser that answers what
// it is told (a cancel until then), the error log in a temporary folder of its own, and the
// scripted component or the real one.
#pragma once

#include <memory>

#include <QString>
#include <QTemporaryDir>

#include "support/recording_message_box.h"
#include "support/scripted_component.h"
#include "support/scripted_shell.h"
#include "window/form1.h"

namespace testing_support {

class ScriptedWindow {
public:
    enum class Component { Scripted, Real };

    // Builds the window without showing it; throws std::runtime_error when the temporary
    // application folder cannot be made. counting: the walk counter's seams.
    explicit ScriptedWindow(Component component = Component::Scripted,
                            engine::WalkCounterOptions counting = {});
    ~ScriptedWindow();

    window::Form1& form() const { return *form_; }
    RecordingMessageBox& boxes() const { return *boxes_; }
    ScriptedShell& shell() const { return *shell_; }
    // The scripted component; throws std::logic_error for a window with the real one.
    ScriptedComponent& component() const;

    // Where the window's runs write their error log.
    QString errorLogPath() const;

    // Shows the window and makes it the active one, so that keys reach it; returns false when it
    // does not become active.
    [[nodiscard]] bool show();

    // Chooses folder by a click on "Choose a folder..."; returns whether lblPath holds it then.
    [[nodiscard]] bool chooseFolder(const QString& folder);

    // One count run, started by a click on "Count 'em!"; returns when the run has ended.
    void count();

private:
    QTemporaryDir applicationFolder_;
    RecordingMessageBox* boxes_ = nullptr;
    ScriptedShell* shell_ = nullptr;
    ScriptedComponent* component_ = nullptr;
    std::unique_ptr<window::Form1> form_;
};

}  // namespace testing_support
