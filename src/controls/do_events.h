// Lets the window system handle every pending event (input, timers, repaints) and returns.
#pragma once

namespace platform {

void doEvents();

}  // namespace platform
