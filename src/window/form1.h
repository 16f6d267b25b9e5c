// The program's only window: every control, the wiring of its three events, and the progress
// reset. Everything that outlives one event lives in the properties of these controls.
#pragma once

#include <memory>

#include <QDialog>

#include "controls/command_button.h"
#include "controls/frame.h"
#include "controls/frame_clock.h"
#include "controls/image.h"
#include "controls/label.h"
#include "controls/message_box.h"
#include "controls/picture_box.h"
#include "controls/shell.h"
#include "engine/walk_counter.h"
#include "imaging/automation.h"
#include "system/application_info.h"
#include "system/dir_enumeration.h"

namespace window {

class CountAheadComponent;

// The outside world the window talks to. Each one left null gets the real one.
struct Form1Seams {
    // The libtiff component, whose run's files are counted ahead where that pays.
    std::unique_ptr<imaging::Automation> imgAdmin;
    std::unique_ptr<platform::MessageBox> messageBox;        // modal boxes owned by the window
    std::unique_ptr<platform::Shell> shell;                  // Qt's folder dialog
    std::unique_ptr<platform::ApplicationInfo> application;  // the running executable
    // Not an outside thing, but what the window's tests need of the real component's walk
    // counter: to have its files counted ahead on a local folder, and settled without waiting.
    engine::WalkCounterOptions counting;
};

// A QDialog used as a top-level window: it gives Enter its meaning (the focused button, else the
// default one) without which a plain QWidget does nothing.
class Form1 : public QDialog {
    Q_OBJECT
public:
    explicit Form1(Form1Seams seams = {});
    ~Form1() override;

    const platform::Label& lblPath() const { return lblPath_; }
    const platform::Label& lblDisplayPath() const { return lblDisplayPath_; }
    const platform::Label& lblPages() const { return lblPages_; }
    const platform::Label& lblFiles() const { return lblFiles_; }
    const platform::Label& lblErrors() const { return lblErrors_; }
    const platform::Label& lblPercent() const { return lblPercent_; }
    const platform::Label& lblProg() const { return lblProg_; }
    const platform::PictureBox& pBox() const { return pBox_; }
    const platform::CommandButton& cmdCount() const { return cmdCount_; }
    const platform::CommandButton& cmdBrowse() const { return cmdBrowse_; }

    // Draws every pending change of the controls now rather than at the next frame.
    void flushDisplay() { clock_.flush(); }

    // Whether a count run is under way.
    bool isCounting() const { return counting_; }

    // Chooses folder (a path as the folder browser gives it) as a choice in the browser does,
    // for a folder named on the command line or dropped on the window; ignored while a count
    // run is under way, like "Choose a folder...".
    void chooseFolder(const QString& folder);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // At the layout's place on the screen, or as near it as keeps the whole window, its frame
    // included, visible.
    void placeOnScreen();
    void cmdBrowseClick();
    void cmdCountClick();
    void lblProgClick();
    bool yieldToWindow();
    // The enumeration of the run's walk: the real component's, which counts its files ahead.
    platform::DirEnumeration& dir();

    CountAheadComponent* countAhead_ = nullptr;  // the real component, in seams_
    platform::DirEnumeration plainDir_;          // with another component
    Form1Seams seams_;
    bool counting_ = false;
    bool closing_ = false;
    bool shown_ = false;

    // The clock outlives the controls, which are declared after it.
    platform::FrameClock clock_;
    platform::PictureBox pBox_;
    platform::Label lblProg_;
    platform::Frame frame1_;
    platform::Label label1_;
    platform::CommandButton cmdBrowse_;
    platform::Frame myFrame_;
    // Made in reading order, top to bottom, so a screen reader meets them so.
    platform::Label lblPages_;
    platform::Label lblFiles_;
    platform::Label lblErrors_;
    platform::CommandButton cmdCount_;
    platform::Label lblPercent_;
    platform::Label lblPath_;
    platform::Image kelvaro_;
    platform::Label lblDisplayPath_;
};

}  // namespace window
