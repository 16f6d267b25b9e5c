#include "system/error.h"

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// strerror_r comes in two kinds: GNU's returns the text, POSIX's writes it into the buffer.
[[maybe_unused]] const char* textOf(const char* result, const char*) {
    return result;
}
[[maybe_unused]] const char* textOf(int, const char* buffer) {
    return buffer;
}

}  // namespace

const QString& notEnoughMemory() {
    static const QString reason = QStringLiteral("not enough memory");
    return reason;
}

bool isNotEnoughMemory(const QString& reason) {
    // A check names the part it was at: "page 1, strip 1: not enough memory".
    return reason == notEnoughMemory() || reason.endsWith(QLatin1String(": not enough memory"));
}

QString systemReason(int errnum) {
    if (errnum == ENOMEM) return notEnoughMemory();
    // Not strerror, which may share one buffer between threads.
    char buffer[256] = {};
    return QString::fromLocal8Bit(textOf(strerror_r(errnum, buffer, sizeof buffer), buffer));
}

}  // namespace platform
