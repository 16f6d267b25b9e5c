#include "cli/report_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>

#include "system/file_name.h"

namespace cli {

namespace {

// The file a path names with its links followed, even when the last one leads nowhere yet;
// empty when it cannot be told (the path is then opened as it is).
QByteArray followed(const QByteArray& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.constData(), resolved)) return resolved;
    if (errno != ENOENT) return {};
    // A file not there yet: its folder's path, followed, and its name.
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : path.left(slash == 0 ? 1 : slash);
    const QByteArray name = path.mid(slash + 1);
    struct stat link {};
    if (name.isEmpty() || name == "." || name == ".." ||
        (::lstat(path.constData(), &link) == 0 && S_ISLNK(link.st_mode)))
        return {};  // a link to a file not there: opened as it is, which creates its target
    if (!::realpath(folder.constData(), resolved)) return {};
    QByteArray whole(resolved);
    if (!whole.endsWith('/')) whole += '/';
    return whole + name;
}

// Opens a new file beside target, ".NAME.NUMBER" in its folder (a name no count takes for a
// TIFF file), with the mode the file named has or, for a new one, the usual mode under the
// umask. Returns the descriptor, or -1 with errno set.
int openBeside(const QByteArray& target, const struct stat* existing, QByteArray& beside) {
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    const QByteArray name = target.mid(slash + 1);
    const mode_t mode = existing ? (existing->st_mode & 07777) : 0666;
    auto number = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^ ::getpid());
    for (int attempt = 0; attempt < 16; ++attempt, number = number * 6364136223846793005ULL + 1) {
        beside = folder + '.' + name + '.' + QByteArray::number(number % 1000000000ULL);
        const int descriptor =
            ::open(beside.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (descriptor >= 0) {
            // The mode as it was, whatever the umask; the owner too, where that may be kept.
            if (existing) {
                if (::fchown(descriptor, existing->st_uid, existing->st_gid) != 0) {
                    // An ordinary user keeps the file as theirs.
                }
                ::fchmod(descriptor, mode);
            }
            return descriptor;
        }
        if (errno != EEXIST) break;
    }
    beside.clear();
    return -1;
}

}  // namespace

ReportOutput::ReportOutput(const std::optional<QString>& file) {
    if (!file) return;
    const QByteArray path = platform::encodeFileName(*file);
    struct stat existing {};
    const bool exists = ::stat(path.constData(), &existing) == 0;
    // A FIFO, a device or a terminal is written straight; so is a file whose folder takes no new
    // file, and one of another owner's, which a rename would replace with one of ours (either is
    // emptied first, as before, when it may be written at all).
    const bool ours = exists && S_ISREG(existing.st_mode) &&
                      (existing.st_uid == ::geteuid() || ::geteuid() == 0) &&
                      ::access(path.constData(), W_OK) == 0;
    if (!exists || ours) {
        const QByteArray target = followed(path);
        if (!target.isEmpty()) {
            descriptor_ = openBeside(target, exists ? &existing : nullptr, beside_);
            if (descriptor_ >= 0) {
                target_ = target;
                return;
            }
        }
    }
    descriptor_ = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor_ < 0) failure_ = errno;
}

ReportOutput::~ReportOutput() {
    discard();
}

void ReportOutput::discard() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    if (!beside_.isEmpty()) ::unlink(beside_.constData());
    beside_.clear();
}

int ReportOutput::close() {
    if (descriptor_ < 0) return 0;
    int failure = 0;
    // The data on the disk before the name moves to it, so that a crash leaves one file or the
    // other whole.
    if (!beside_.isEmpty() && ::fsync(descriptor_) != 0 && errno != EINVAL) failure = errno;
    // Whatever close says, the descriptor is gone (EINTR included, on Linux).
    if (::close(descriptor_) != 0 && failure == 0) failure = errno;
    descriptor_ = -1;
    if (beside_.isEmpty()) return failure;
    if (failure == 0 && ::rename(beside_.constData(), target_.constData()) != 0) failure = errno;
    if (failure != 0) ::unlink(beside_.constData());
    beside_.clear();
    return failure;
}

}  // namespace cli
