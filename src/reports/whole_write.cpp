/*
 * Both loops repeat write until all bytes are out, retry after EINTR and return any other errno
 * value. writeRows also counts what went out, so that it can take a part-written batch back off a
 * regular file.
 */
#include "reports/whole_write.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "system/error.h"

namespace cli {

int writeWhole(int descriptor, const char* data, std::size_t size) {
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

int writeRows(int descriptor, const char* data, std::size_t size) {
    std::size_t written = 0;
    while (written < size) {
        const ssize_t wrote = ::write(descriptor, data + written, size - written);
        if (wrote >= 0) {
            written += static_cast<std::size_t>(wrote);
            continue;
        }
        if (errno == EINTR) continue;
        // Saved first, because the calls below may set errno anew.
        const int failure = errno;
        struct stat status {};
        if (written > 0 && ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
            // Appending or not, the part written ends where the offset is now.
            const off_t end = ::lseek(descriptor, 0, SEEK_CUR);
            // With 120 bytes written and the offset at 1120, the file is cut back to 1000.
            // ftruncate leaves the offset alone, so it is moved back too; a later write without
            // O_APPEND would otherwise leave a gap of zeros.
            if (end >= 0 && ::ftruncate(descriptor, end - static_cast<off_t>(written)) == 0) {
                ::lseek(descriptor, end - static_cast<off_t>(written), SEEK_SET);
            }
        }
        return failure;
    }
    return 0;
}

QString writeError(int failure) {
    return QStringLiteral("write error: ") + platform::systemReason(failure);
}

}  // namespace cli
