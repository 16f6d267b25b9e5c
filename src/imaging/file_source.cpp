#include "imaging/file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/error.h"

namespace imaging {

FileSource::~FileSource() {
    if (fd_ >= 0) ::close(fd_);
}

QString FileSource::open(const char* name) {
    struct stat status {};
    if (::stat(name, &status) != 0) return platform::systemReason(errno);
    if (!S_ISREG(status.st_mode)) return QStringLiteral("not a regular file");
    size_ = static_cast<std::uint64_t>(status.st_size);
    // Should the name be swapped for a FIFO after the check, O_NONBLOCK still keeps the open from
    // waiting, and its reads then fail.
    fd_ = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) return platform::systemReason(errno);
    return {};
}

std::uint64_t FileSource::read(std::uint64_t offset, void* buffer, std::uint64_t count) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::uint64_t done = 0;
    // Nothing is read past the size, so pread's signed offset can never overflow either.
    while (done < count && offset < size_ && done < size_ - offset) {
        const std::uint64_t at = offset + done;
        const std::uint64_t wanted = std::min(count - done, size_ - at);
        if (at >= windowStart_ && at - windowStart_ < windowLength_) {
            const std::uint64_t part = std::min(wanted, windowLength_ - (at - windowStart_));
            std::memcpy(bytes + done, window_ + (at - windowStart_), part);
            done += part;
        } else if (wanted >= kWindowSize) {
            const long long got = readDirect(at, bytes + done, wanted);
            if (got <= 0) break;
            done += static_cast<std::uint64_t>(got);
        } else if (!fill(at)) {
            break;
        }
    }
    return done;
}

bool FileSource::fill(std::uint64_t offset) {
    windowStart_ = offset;
    windowLength_ = 0;
    const long long got =
        readDirect(offset, window_, std::min<std::uint64_t>(kWindowSize, size_ - offset));
    if (got <= 0) return false;
    windowLength_ = static_cast<std::uint64_t>(got);
    return true;
}

long long FileSource::readDirect(std::uint64_t offset, void* buffer, std::uint64_t count) {
    ssize_t got;
    do {
        got = ::pread(fd_, buffer, count, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0 && readErrno_ == 0) readErrno_ = errno;
    return got;
}

}  // namespace imaging
