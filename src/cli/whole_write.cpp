#include "cli/whole_write.h"

#include <unistd.h>

#include <cerrno>

#include "system/pipe_signal_guard.h"

namespace cli {

int writeWhole(int descriptor, const char* data, std::size_t size) {
    // A reader that has gone is an EPIPE to handle, not a signal that ends the program.
    const platform::PipeSignalGuard guard;
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

}  // namespace cli
