// The program's window as a benchmark drives it: the real component, a folder chosen through a
// scripted shell, boxes recorded instead of shown, and the error log in a temporary folder.
#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QTemporaryDir>

#include "support/recording_message_box.h"
#include "support/scripted_shell.h"
#include "window/form1.h"

namespace bench {

// What the window's counters show, as numbers.
struct ShownCounts {
    qint64 files = 0;
    qint64 pages = 0;
    qint64 errors = 0;
};

class BenchWindow {
public:
    // Shows the window and waits until it is on the screen; throws std::runtime_error when the
    // temporary folder cannot be made or the window does not appear.
    BenchWindow();
    ~BenchWindow();

    // Chooses folder by a click on "Choose a folder..."; throws std::runtime_error when lblPath
    // does not hold it then.
    void chooseFolder(const QString& folder);

    // One count run, started by a click on "Count 'em!"; returns when the run has ended.
    void count();

    const window::Form1& form() const { return *form_; }

    // The numbers in lblFiles, lblPages and lblErrors now.
    ShownCounts shownCounts() const;

    // Every box the window has shown so far.
    const std::vector<testing_support::ShownBox>& boxes() const { return boxes_->shown; }

    // Where the runs write their error log.
    QString errorLogPath() const;

private:
    QTemporaryDir applicationFolder_;
    testing_support::RecordingMessageBox* boxes_ = nullptr;
    testing_support::ScriptedShell* shell_ = nullptr;
    std::unique_ptr<window::Form1> form_;
};

}  // namespace bench
