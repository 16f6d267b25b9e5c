// What "Count 'em!" does: counts the "*.tif" files of the chosen folder and their pages, and
// shows files, pages, errors, status and progress on the window as it goes.
#pragma once

#include <functional>

namespace imaging {
class Automation;
}  // namespace imaging

namespace platform {
class ApplicationInfo;
class DirEnumeration;
class Label;
class MessageBox;
class PictureBox;
}  // namespace platform

namespace run {

// The controls of the window that a run reads and writes.
struct CountRunControls {
    platform::Label& lblPath;
    platform::Label& lblDisplayPath;
    platform::Label& lblFiles;
    platform::Label& lblPages;
    platform::Label& lblErrors;
    platform::Label& lblPercent;
    platform::Label& lblProg;
    platform::PictureBox& pBox;
};

// What a run uses besides the controls.
struct CountRunServices {
    imaging::Automation& imgAdmin;
    platform::DirEnumeration& dir;
    platform::MessageBox& messageBox;
    const platform::ApplicationInfo& application;
    // Lets the window handle its pending events; returns false when the window is closing and
    // the run must end at once.
    std::function<bool()> yield;
};

void countRun(const CountRunControls& controls, const CountRunServices& services);

}  // namespace run
