// The program's command line, read before any window exists: --help and --version print and end
// the program, and one optional FOLDER is the folder the window starts with; there are no other
// options.
#pragma once

#include <optional>

#include <QString>

namespace app {

// Exit statuses of the program that ends before its window opens.
inline constexpr int kExitDone = 0;
inline constexpr int kExitNoDisplay = 1;
inline constexpr int kExitCannotStart = 1;  // the limits of the process are too low
inline constexpr int kExitUsage = 2;

struct CommandLine {
    // Set when the program is to end at once, with this status.
    std::optional<int> exitStatus;
    // The folder to start with, as the folder browser would give it (platform::nameFolder).
    std::optional<QString> folder;
};

// Reads argv. Prints the help or the version to standard output (status 0), or names a wrong
// option, a second argument or a FOLDER that is no folder that can be opened, with its reason,
// on standard error (status 2). Needs no display and no application object.
CommandLine readCommandLine(int argc, char* argv[]);

// Names what keeps the window from opening on standard error, after the program's name.
void printProblem(const QString& problem);

}  // namespace app
