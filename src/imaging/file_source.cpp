/*
 * Serves positioned reads of one opened file through a 512-byte window kept in memory. A small
 * read that misses the window has fill() load it at that offset and is then copied out of it; a
 * piece of at least a window's length goes straight into the caller's buffer. readPast() may use
 * the window but does not move it. Bytes the window lacks come through readDirect(), which
 * remembers the first error.
 */
#include "imaging/file_source.h"

#include <algorithm>
#include <cstring>

namespace imaging {

std::optional<QString> FileSource::open(const platform::Folder& folder, const QByteArray& name,
                                        const platform::FileOpener& opener) {
    return opener ? opener(file_, folder, name) : file_.open(folder, name);
}

std::uint64_t FileSource::read(std::uint64_t offset, void* buffer, std::uint64_t count) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::uint64_t done = 0;
    const std::uint64_t size = this->size();
    // Nothing is read past the size, so a read's signed offset can never overflow either.
    while (done < count && offset < size && done < size - offset) {
        const std::uint64_t at = offset + done;
        const std::uint64_t wanted = std::min(count - done, size - at);
        // Differences are compared, not sums, so nothing can wrap. With the window at 1000 holding
        // 512 bytes, a read of 20 at 1500 takes 12 here, and the next turn refills at 1512 for the
        // other 8.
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

std::uint64_t FileSource::readPast(std::uint64_t offset, void* buffer, std::uint64_t count) {
    const std::uint64_t size = this->size();
    if (offset >= size) return 0;
    count = std::min(count, size - offset);
    if (offset >= windowStart_ && offset - windowStart_ < windowLength_ &&
        count <= windowLength_ - (offset - windowStart_)) {
        std::memcpy(buffer, window_ + (offset - windowStart_), count);
        return count;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::uint64_t done = 0;
    while (done < count) {
        const long long got = readDirect(offset + done, bytes + done, count - done);
        if (got <= 0) break;
        done += static_cast<std::uint64_t>(got);
    }
    return done;
}

bool FileSource::fill(std::uint64_t offset) {
    windowStart_ = offset;
    // Emptied before the read, so that after a failure no old bytes pass for those at the new
    // start.
    windowLength_ = 0;
    const long long got =
        readDirect(offset, window_, std::min<std::uint64_t>(kWindowSize, size() - offset));
    if (got <= 0) return false;
    windowLength_ = static_cast<std::uint64_t>(got);
    return true;
}

long long FileSource::readDirect(std::uint64_t offset, void* buffer, std::uint64_t count) {
    int error = 0;
    const long long got = file_.readAt(offset, buffer, count, error);
    // Later failures keep the first errno; a return of 0 is not recorded as one.
    if (got < 0 && readErrno_ == 0) readErrno_ = error;
    return got;
}

}  // namespace imaging
