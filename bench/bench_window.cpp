#include "bench_window.h"

#include <stdexcept>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "platform/application_info.h"

namespace bench {

BenchWindow::BenchWindow() {
    if (!applicationFolder_.isValid())
        throw std::runtime_error("cannot make a temporary application folder");
    window::Form1Seams seams;  // the component is left to the window: the real one
    auto boxes = std::make_unique<testing_support::RecordingMessageBox>();
    // Taken before std::move empties boxes; from then on this pointer only borrows the object.
    boxes_ = boxes.get();
    seams.messageBox = std::move(boxes);
    auto shell = std::make_unique<testing_support::ScriptedShell>();
    shell_ = shell.get();
    seams.shell = std::move(shell);
    seams.application = std::make_unique<platform::FixedApplicationInfo>(applicationFolder_.path());
    form_ = std::make_unique<window::Form1>(std::move(seams));
    form_->show();
    QApplication::setActiveWindow(form_.get());
    if (!QTest::qWaitForWindowExposed(form_.get()))
        throw std::runtime_error("the window did not appear");
}

BenchWindow::~BenchWindow() = default;

void BenchWindow::chooseFolder(const QString& folder) {
    // Set before the click, because the caption is checked as soon as mouseClick returns.
    shell_->answerFolder(folder);
    QTest::mouseClick(form_->cmdBrowse().button(), Qt::LeftButton);
    if (form_->lblPath().caption() != folder)
        throw std::runtime_error("the folder did not reach lblPath");
}

void BenchWindow::count() {
    QTest::mouseClick(form_->cmdCount().button(), Qt::LeftButton);
}

namespace {

// The number at the end of a counter's caption, such as " Files: 20000".
qint64 trailingNumber(const platform::Label& label) {
    const QString caption = label.caption();
    // In " Files: 20000" the last space is at index 7, so mid(8) leaves "20000"; without a space,
    // lastIndexOf gives -1 and the whole caption is parsed.
    return caption.mid(caption.lastIndexOf(QLatin1Char(' ')) + 1).toLongLong();
}

}  // namespace

ShownCounts BenchWindow::shownCounts() const {
    return {trailingNumber(form_->lblFiles()), trailingNumber(form_->lblPages()),
            trailingNumber(form_->lblErrors())};
}

QString BenchWindow::errorLogPath() const {
    return applicationFolder_.filePath(QStringLiteral("errors.txt"));
}

}  // namespace bench
