/*
 * Gathers appended bytes in memory, moves them to a temporary file once 64 KiB have gathered, and
 * at the end copies that file to another descriptor. The first failure of the file itself stays in
 * failure_ and stops later writes and copies, while an error at the destination is only returned.
 * A caller therefore checks both copyTo's result and failure().
 */
#include "reports/spill_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <QDir>
#include <QFile>

#include "reports/whole_write.h"
#include "system/error.h"

namespace cli {
namespace {

constexpr qsizetype kBufferBytes = 1 << 16;

}  // namespace

SpillFile::SpillFile() {
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    // Never linked into the folder, so nothing is left behind however the program ends.
    descriptor_ = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor_ < 0) {
        // A file system without O_TMPFILE: a named file, unlinked at once.
        QByteArray name = folder + "/orvinta-count-XXXXXX";
        // mkostemp replaces the six X in place, so name then holds the path that unlink needs.
        descriptor_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (descriptor_ >= 0) ::unlink(name.constData());
    }
    if (descriptor_ < 0)
        failure_ = QStringLiteral("cannot make a temporary file in %1: %2")
                       .arg(QDir::tempPath(), platform::systemReason(errno));
    buffer_.reserve(kBufferBytes);
}

SpillFile::~SpillFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

void SpillFile::append(const QByteArray& bytes) {
    buffer_ += bytes;
    if (buffer_.size() >= kBufferBytes) flush();
}

void SpillFile::flush() {
    if (descriptor_ >= 0 && failure_.isEmpty() && !buffer_.isEmpty()) {
        if (const int error = writeWhole(descriptor_, buffer_.constData(),
                                         static_cast<std::size_t>(buffer_.size())))
            failure_ =
                QStringLiteral("cannot write a temporary file: ") + platform::systemReason(error);
    }
    // Emptied even when nothing could be written, so that memory stays bounded after a failure;
    // failure_ then tells that bytes are lacking.
    buffer_.clear();
}

int SpillFile::copyTo(int descriptor) {
    flush();
    if (descriptor_ < 0 || !failure_.isEmpty()) return 0;
    // Writing left the offset at the file's end; without going back to 0 the first read would find
    // nothing to copy.
    if (::lseek(descriptor_, 0, SEEK_SET) < 0) {
        failure_ = QStringLiteral("cannot read a temporary file: ") + platform::systemReason(errno);
        return 0;
    }
    std::vector<char> chunk(1 << 20);
    for (;;) {
        const ssize_t got = ::read(descriptor_, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            failure_ =
                QStringLiteral("cannot read a temporary file: ") + platform::systemReason(errno);
            return 0;
        }
        if (got == 0) return 0;
        if (const int error = writeWhole(descriptor, chunk.data(), static_cast<std::size_t>(got)))
            return error;
    }
}

}  // namespace cli
