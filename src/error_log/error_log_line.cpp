#include "error_log/error_log_line.h"

namespace run {
namespace {

// Whether a text reader may end a line at c or show it as nothing.
bool breaksOrHides(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

}  // namespace

QString errorLogLine(const QString& path) {
    QString line = QStringLiteral("Could not open file named: ") + path;
    for (QChar& c : line) {
        if (breaksOrHides(c.unicode())) c = QLatin1Char('?');
    }
    return line;
}

}  // namespace run
