#include "system/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "system/descriptor_wait.h"
#include "system/error.h"
#include "system/folder.h"
#include "system/own_descriptors.h"
#include "system/thread_descriptors.h"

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

// Opens the regular file that held (an O_PATH descriptor) holds, for reading: through its entry
// among the process's own descriptors in /proc, which opens that very file whatever name in
// folder names now. Where /proc is not mounted, by the name again, without waiting (O_NONBLOCK)
// and never as a controlling terminal; the caller's check of the opened file then still refuses
// any other.
// throughHold: whether it was opened through the hold, so that it is the held file itself.
int reopenForReading(int held, const Folder& folder, const QByteArray& name, bool& throughHold) {
    throughHold = true;
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
    char entry[48];
    if (hasOwnDescriptorTable()) {
        // /proc/self/fd lists the process's table, not this thread's.
        std::snprintf(entry, sizeof entry, "/proc/thread-self/fd/%d", held);
        const int opened = openWaitingForDescriptors([&] { return ::open(entry, kFlags); });
        if (opened >= 0 || errno != ENOENT) return opened;
    } else if (const int own = ownDescriptorFolder(); own >= 0) {
        std::snprintf(entry, sizeof entry, "%d", held);
        const int opened = openWaitingForDescriptors([&] { return ::openat(own, entry, kFlags); });
        if (opened >= 0 || errno != ENOENT) return opened;
    } else {
        std::snprintf(entry, sizeof entry, "/proc/self/fd/%d", held);
        const int opened = openWaitingForDescriptors([&] { return ::open(entry, kFlags); });
        if (opened >= 0 || errno != ENOENT) return opened;
    }
    throughHold = false;
    return openWaitingForDescriptors(
        [&] { return ::openat(folder.descriptor(), name.constData(), kFlags | O_NONBLOCK); });
}

void closeHeld(int held) {
    ::close(held);
    descriptorReleased();
}

}  // namespace

std::optional<FileIdentity> lookUp(const Folder& folder, const QByteArray& name) {
    struct stat status {};
    if (::fstatat(folder.descriptor(), name.constData(), &status, 0) != 0) return std::nullopt;
    return identityOf(status);
}

RegularFile::~RegularFile() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptorReleased();
    }
}

std::optional<QString> RegularFile::open(const Folder& folder, const QByteArray& name) {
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
    // The listing saw a regular file or a link to one. The name is opened once, never through a
    // link, without waiting (a FIFO put in its place opens at once, with no writer) and never as
    // a controlling terminal; what it opened is then checked, and anything but a regular file is
    // closed unread. A device moved in meanwhile is opened so too, as GNU tar opens what it
    // archives: a hold and a reopen through /proc for every file cost a warm count 1.7 times the
    // time of one open.
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int opened = openWaitingForDescriptors(
        [&] { return ::openat(folder.descriptor(), name.constData(), kFlags); });
    if (opened < 0) {
        // A symbolic link (listed so, or put in the file's place since): held and checked before
        // it is opened, so that a link never opens a device.
        if (errno == ELOOP) return openThroughLink(folder, name);
        openError_ = errno;
        return systemReason(openError_);
    }
    struct stat status {};
    if (::fstat(opened, &status) != 0) {
        openError_ = errno;
        closeHeld(opened);
        return systemReason(openError_);
    }
    if (!S_ISREG(status.st_mode)) {
        closeHeld(opened);
        return QStringLiteral("not a regular file");
    }
    descriptor_ = opened;
    identity_ = identityOf(status);
    return std::nullopt;
}

std::optional<QString> RegularFile::openThroughLink(const Folder& folder, const QByteArray& name) {
    // What the link names now is held without being opened (O_PATH opens no FIFO, device or
    // terminal), its type checked, and only a regular file is then opened for reading, through
    // that very hold, so that nothing else is ever opened, not even for a moment (a tape or a
    // serial line can act on being opened).
    const int held = openWaitingForDescriptors(
        [&] { return ::openat(folder.descriptor(), name.constData(), O_PATH | O_CLOEXEC); });
    if (held < 0) {
        openError_ = errno;
        return systemReason(openError_);
    }
    struct stat status {};
    if (::fstat(held, &status) != 0) {
        openError_ = errno;
        closeHeld(held);
        return systemReason(openError_);
    }
    if (!S_ISREG(status.st_mode)) {
        closeHeld(held);
        return QStringLiteral("not a regular file");
    }
    const struct stat looked = status;
    bool throughHold = false;
    descriptor_ = reopenForReading(held, folder, name, throughHold);
    if (descriptor_ < 0) openError_ = errno;
    closeHeld(held);
    if (descriptor_ < 0) return systemReason(openError_);
    if (throughHold) {
        // The very file held: the hold's status is the identity of the file the reads read.
        identity_ = identityOf(looked);
        return std::nullopt;
    }
    // The identity of the file the reads will read, so that a count never stands for a file it
    // did not read.
    if (::fstat(descriptor_, &status) != 0) {
        openError_ = errno;
        return systemReason(openError_);
    }
    if (status.st_dev != looked.st_dev || status.st_ino != looked.st_ino)
        return QStringLiteral("not a regular file");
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
