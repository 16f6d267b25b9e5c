#include "system/error.h"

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

QString systemReason(int errnum) {
    // Not strerror, which may share one buffer between threads.
    char buffer[256] = {};
    return QString::fromLocal8Bit(textOf(strerror_r(errnum, buffer, sizeof buffer), buffer));
}

}  // namespace platform
