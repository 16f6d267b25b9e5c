// Appends one line of text to a file, opening and closing it for that line alone.
#pragma once

#include <QString>

namespace platform {

// Opens path for appending (creating it when missing, never truncating it), writes text in the
// locale's 8-bit encoding followed by CR LF in one write, so that lines appended at the same time
// by others never cut into it, and closes it. No byte-order mark. Throws platform::Error with the
// path and the system's reason when the file cannot be opened or the whole line not written.
void appendLine(const QString& path, const QString& text);

}  // namespace platform
