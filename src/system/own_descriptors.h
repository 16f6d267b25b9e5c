// The folder of this process's own open descriptors (/proc/self/fd), held open once for the
// process: opening an entry of it costs one look-up of a name, where the whole path costs three
// and the look-up of the process itself.
#pragma once

namespace platform {

// The descriptor of the folder, opened on the first call and kept; -1 where /proc is not mounted,
// or when it cannot be opened now (out of descriptors), in which case a later call tries again.
// A child process made by fork() opens its own on its first call.
int ownDescriptorFolder();

}  // namespace platform
