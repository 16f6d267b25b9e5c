// What "Choose a folder..." does: asks the shell for a folder and stores it for the next count
// run (in lblPath) and in the status line; a cancel clears both.
#pragma once

class QWidget;

namespace platform {
class Label;
class Shell;
}  // namespace platform

namespace folder {

void chooseFolder(platform::Shell& shell, QWidget* owner, platform::Label& lblPath,
                  platform::Label& lblDisplayPath);

}  // namespace folder
