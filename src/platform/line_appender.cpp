#include "platform/line_appender.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <QByteArray>
#include <QFile>

#include "platform/error.h"

namespace platform {

namespace {

Error cannotWrite(const QString& path, const QString& reason) {
    return Error(QStringLiteral("Cannot write to %1: %2").arg(path, reason));
}

}  // namespace

void appendLine(const QString& path, const QString& text) {
    const QByteArray line = text.toLocal8Bit() + "\r\n";
    // O_NONBLOCK: a FIFO in the file's place fails at once instead of waiting for a reader.
    const int file = open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (file < 0) throw cannotWrite(path, systemReason(errno));
    const ssize_t written = write(file, line.constData(), static_cast<size_t>(line.size()));
    const int writeError = errno;
    // Closing can report a failed write-back (a full disk on a network file system, say).
    const bool closed = close(file) == 0;
    const int closeError = errno;
    if (written < 0) throw cannotWrite(path, systemReason(writeError));
    if (written != line.size()) {
        throw cannotWrite(
            path, QStringLiteral("only %1 of %2 bytes were written").arg(written).arg(line.size()));
    }
    if (!closed) throw cannotWrite(path, systemReason(closeError));
}

}  // namespace platform
