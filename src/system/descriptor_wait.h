// Opens that the system refuses for want of a descriptor, tried again once this program lets one
// go: its other threads hold theirs only a while (a file being counted, a folder listed ahead),
// so such a refusal is no failure of the file or folder being opened.
#pragma once

#include <functional>

namespace platform {

// Calls open (which returns a descriptor, or -1 with errno set) until it gives a descriptor or
// fails for another reason than a want of descriptors (EMFILE, ENFILE), waiting between tries
// for this program to let a descriptor go, and making it again when a signal interrupted it
// (EINTR). Gives up when none is let go for a few seconds.
// Returns open's last result, errno as open left it.
int openWaitingForDescriptors(const std::function<int()>& open);

// Tells the opens waiting for a descriptor that this program has just closed one.
void descriptorReleased();

}  // namespace platform
