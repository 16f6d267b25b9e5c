// The program's command line, read before any window exists: --help and --version print and end
// the program; there are no other options and no arguments.
#pragma once

#include <optional>

namespace app {

// Exit statuses of a command line that ends the program before its window opens.
inline constexpr int kExitDone = 0;
inline constexpr int kExitUsage = 2;

// Reads argv. Returns nullopt when the window should open; otherwise prints the help or the
// version to standard output (status 0), or names the wrong option or argument on standard error
// (status 2), and returns the status to end with. Needs no display and no application object.
std::optional<int> handleCommandLine(int argc, char* argv[]);

}  // namespace app
