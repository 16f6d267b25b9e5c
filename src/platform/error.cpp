/*
 * Turns an errno value into the system's message as a QString.
 */
#include "platform/error.h"

#include <cstring>

namespace platform {

QString systemReason(int errnum) {
    return QString::fromLocal8Bit(std::strerror(errnum));
}

}  // namespace platform
