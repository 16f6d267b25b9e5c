/*
 * Masks text controls one for one across the whole line, so its length stays prefix plus path.
 */
#include "error_log/error_log_line.h"

#include "system/text_controls.h"

namespace run {

QString errorLogLine(const QString& path) {
    QString line = QStringLiteral("Could not open file named: ") + path;
    for (QChar& c : line) {
        if (platform::isTextControl(c.unicode())) c = QLatin1Char('?');
    }
    return line;
}

}  // namespace run
