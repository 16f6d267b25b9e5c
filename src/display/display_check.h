// Whether the window system that Qt is to use can be reached, asked before the application
// object exists: without a display Qt ends the program with an abort and a hint to reinstall it.
#pragma once

#include <optional>

#include <QString>

namespace platform {

// Returns why no window can be shown, a sentence for standard error: no display is named, or the
// one named (DISPLAY for X11, WAYLAND_DISPLAY for Wayland) cannot be opened. Returns nullopt when
// one can, and when QT_QPA_PLATFORM names a platform that needs no display (offscreen, vnc ...),
// which Qt then judges itself.
std::optional<QString> missingDisplay();

}  // namespace platform
