// Appends one line of text to a file, opening and closing it for that line alone.
#pragma once

#include <QString>

namespace platform {

// Opens path for appending (creating it when missing, never truncating what it held), writes text
// followed by CR LF in one write, so that lines appended at the same time by others never cut into
// it, and closes it. The text is written as encodeFileName writes a name, so a file name in it
// keeps its own bytes; no byte-order mark. A line is written whole or not at all: what a short
// write (a full disk) left of it is cut off again, as long as no other writer has appended after
// it. Throws platform::Error with the path and the system's reason when the file cannot be opened
// or the whole line not written.
void appendLine(const QString& path, const QString& text);

}  // namespace platform
