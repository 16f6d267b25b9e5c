// What "Choose a folder..." does: asks the shell for a folder and stores it for the next count
// run (in lblPath) and in the status line; a cancel clears both.
#pragma once

class QString;
class QWidget;

namespace platform {
class Label;
class Shell;
}  // namespace platform

namespace folder {

// Shows the shell's folder browser owned by owner. A chosen folder goes unchanged into lblPath
// and, after one space, into lblDisplayPath; a cancel, or a choice that is no folder of the file
// system, sets both to "". Touches nothing else.
void chooseFolder(platform::Shell& shell, QWidget* owner, platform::Label& lblPath,
                  platform::Label& lblDisplayPath);

// Stores folder (a path as the browser gives it, bytes that are not UTF-8 as decodeFileName
// keeps them) as a choice in the browser does: unchanged in lblPath, after one space in
// lblDisplayPath. For a folder chosen outside the browser: on the command line, or dropped.
void storeChosenFolder(const QString& folder, platform::Label& lblPath,
                       platform::Label& lblDisplayPath);

}  // namespace folder
