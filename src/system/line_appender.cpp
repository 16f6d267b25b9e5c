#include "system/line_appender.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include <QByteArray>

#include "system/error.h"
#include "system/file_name.h"

namespace platform {

namespace {

Error cannotWrite(const QString& path, const QString& reason) {
    return Error(QStringLiteral("Cannot write to %1: %2").arg(path, reason));
}

// Cuts off the `written` bytes that a short write left at the end of file, so that the file ends
// with a whole line again, but only while they are still its end: what another writer appended
// after them stays. Returns why it could not, if it could not.
std::optional<QString> cutBack(int file, ssize_t written) {
    // O_APPEND put the bytes at the end, and the offset is now just after them.
    const off_t end = lseek(file, 0, SEEK_CUR);
    struct stat status {};
    if (end < 0 || fstat(file, &status) != 0) return systemReason(errno);
    if (status.st_size != end) return QStringLiteral("other lines follow them");
    if (ftruncate(file, end - written) != 0) return systemReason(errno);
    return std::nullopt;
}

// Takes the file's lock, which its close lets go, waiting a little at most: a program that holds
// it for long is no reason for a run to hang, and the line is then written without it.
void lockBriefly(int file) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (flock(file, LOCK_EX | LOCK_NB) == 0) return;
        if (errno != EWOULDBLOCK && errno != EINTR) return;
        usleep(1000);
    }
}

}  // namespace

void appendLine(const QString& path, const QString& text) {
    const QByteArray line = encodeFileName(text) + "\r\n";
    // O_NONBLOCK: a FIFO in the file's place fails at once instead of waiting for a reader.
    const int file = open(encodeFileName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (file < 0) throw cannotWrite(path, systemReason(errno));
    // Another of our programs appending to the same log waits while a short line is cut back, so
    // it never appends after it in the meantime; a writer that takes no lock is looked for.
    lockBriefly(file);
    const ssize_t written = write(file, line.constData(), static_cast<size_t>(line.size()));
    const int writeError = errno;
    std::optional<QString> notCut;
    if (written > 0 && written != line.size()) notCut = cutBack(file, written);
    // Closing can report a failed write-back (a full disk on a network file system, say).
    const bool closed = close(file) == 0;
    const int closeError = errno;
    if (written < 0) throw cannotWrite(path, systemReason(writeError));
    if (written != line.size()) {
        QString reason =
            QStringLiteral("only %1 of %2 bytes could be written").arg(written).arg(line.size());
        if (notCut) reason += QStringLiteral(", and they could not be removed: ") + *notCut;
        throw cannotWrite(path, reason);
    }
    if (!closed) throw cannotWrite(path, systemReason(closeError));
}

}  // namespace platform
