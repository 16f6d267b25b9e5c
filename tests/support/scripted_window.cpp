/*
 * Builds a form whose collaborators are test doubles, then drives it with synthetic clicks on its
 * buttons. Each double is handed to the form through the seams, while a plain pointer stays behind
 * for tests to script and inspect it. chooseFolder sets the shell's answer before clicking,
 * because the click is what makes the form browse.
 */
#include "support/scripted_window.h"

#include <stdexcept>

#include <QPushButton>
#include <QTest>

#include "support/fixed_application_info.h"
#include "system/application_info.h"

namespace testing_support {

ScriptedWindow::ScriptedWindow(Component component, engine::WalkCounterOptions counting) {
    if (!applicationFolder_.isValid())
        throw std::runtime_error("cannot make a temporary application folder");
    window::Form1Seams seams;
    seams.counting = std::move(counting);
    if (component == Component::Scripted) {
        auto scripted = std::make_unique<ScriptedComponent>();
        // The pointer is taken before the move, which leaves the local empty; component_ stays
        // null for the real component, and component() tests for that.
        component_ = scripted.get();
        seams.imgAdmin = std::move(scripted);
    }
    auto boxes = std::make_unique<RecordingMessageBox>();
    boxes_ = boxes.get();
    seams.messageBox = std::move(boxes);
    auto shell = std::make_unique<ScriptedShell>();
    shell_ = shell.get();
    seams.shell = std::move(shell);
    seams.application =
        std::make_unique<testing_support::FixedApplicationInfo>(applicationFolder_.path());
    form_ = std::make_unique<window::Form1>(std::move(seams));
}

ScriptedWindow::~ScriptedWindow() = default;

ScriptedComponent& ScriptedWindow::component() const {
    if (!component_) throw std::logic_error("the window has the real component");
    return *component_;
}

QString ScriptedWindow::errorLogPath() const {
    return applicationFolder_.filePath(QStringLiteral("errors.txt"));
}

bool ScriptedWindow::show() {
    form_->show();
    if (!QTest::qWaitForWindowExposed(form_.get())) return false;
    form_->activateWindow();
    return QTest::qWaitForWindowActive(form_.get());
}

bool ScriptedWindow::chooseFolder(const QString& folder) {
    shell_->answerFolder(folder);
    QTest::mouseClick(form_->cmdBrowse().button(), Qt::LeftButton);
    // The caption has been through the real 8-bit path call, so a name which that call alters
    // makes this false.
    return form_->lblPath().caption() == folder;
}

void ScriptedWindow::count() {
    QTest::mouseClick(form_->cmdCount().button(), Qt::LeftButton);
}

}  // namespace testing_support
