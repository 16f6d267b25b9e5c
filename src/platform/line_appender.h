// Appends one line of text to a file, opening and closing it for that line alone.
#pragma once

#include <QString>

namespace platform {

// Opens path for appending (creating it when missing), writes text in the locale's 8-bit
// encoding followed by CR LF, and closes it. Throws platform::Error with the path and the
// system's reason when the file cannot be opened or written.
void appendLine(const QString& path, const QString& text);

}  // namespace platform
