#include "platform/line_appender.h"

#include "platform/error.h"

namespace platform {

// Placeholder until the error log lands.
void appendLine(const QString& path, const QString&) {
    throw Error(path + QStringLiteral(": not implemented"));
}

}  // namespace platform
