#include "system/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "system/error.h"
#include "system/folder.h"

namespace platform {

namespace {

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileIdentity identityOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::uint64_t>(status.st_size), nanoseconds(status.st_mtim),
            nanoseconds(status.st_ctim)};
}

}  // namespace

std::optional<FileIdentity> lookUp(const Folder& folder, const QByteArray& name) {
    struct stat status {};
    if (::fstatat(folder.descriptor(), name.constData(), &status, 0) != 0) return std::nullopt;
    return identityOf(status);
}

RegularFile::~RegularFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

std::optional<QString> RegularFile::open(const Folder& folder, const QByteArray& name) {
    if (auto reason = lookUpToOpen(folder, name)) return reason;
    return openLookedUp(folder, name);
}

std::optional<QString> RegularFile::lookUpToOpen(const Folder& folder, const QByteArray& name) {
    struct stat status {};
    if (::fstatat(folder.descriptor(), name.constData(), &status, 0) != 0) {
        openError_ = errno;
        return systemReason(openError_);
    }
    if (!S_ISREG(status.st_mode)) return QStringLiteral("not a regular file");
    return std::nullopt;
}

std::optional<QString> RegularFile::openLookedUp(const Folder& folder, const QByteArray& name) {
    struct stat status {};
    // Should the name be swapped for a FIFO after the look-up, O_NONBLOCK still keeps the open
    // from waiting; O_NOCTTY keeps a terminal from becoming ours.
    descriptor_ = ::openat(folder.descriptor(), name.constData(),
                           O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor_ < 0) {
        openError_ = errno;
        return systemReason(openError_);
    }
    // The name may have been given to another file since the look-up: the identity is that of
    // the file the reads will read, so that a count never stands for a file it did not read.
    if (::fstat(descriptor_, &status) != 0) {
        openError_ = errno;
        return systemReason(openError_);
    }
    if (!S_ISREG(status.st_mode)) return QStringLiteral("not a regular file");
    identity_ = identityOf(status);
    return std::nullopt;
}

long long RegularFile::readAt(std::uint64_t offset, void* buffer, std::uint64_t count,
                              int& error) const {
    ssize_t got;
    do {
        got = ::pread(descriptor_, buffer, count, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0) error = errno;
    return got;
}

}  // namespace platform
