#include "system/line_appender.h"

#include <fcntl.h>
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
// with a whole line again; returns why it could not, if it could not.
std::optional<QString> cutBack(int file, ssize_t written) {
    // O_APPEND put the bytes at the end, and the offset is now just after them.
    const off_t end = lseek(file, 0, SEEK_CUR);
    if (end < 0 || ftruncate(file, end - written) != 0) return systemReason(errno);
    return std::nullopt;
}

}  // namespace

void appendLine(const QString& path, const QString& text) {
    const QByteArray line = encodeFileName(text) + "\r\n";
    // O_NONBLOCK: a FIFO in the file's place fails at once instead of waiting for a reader.
    const int file = open(encodeFileName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (file < 0) throw cannotWrite(path, systemReason(errno));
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
