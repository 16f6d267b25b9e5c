// The line that the error log holds for each file that could not be counted, shared by the
// window's run and the command line's --log.
#pragma once

#include <QString>

namespace run {

// "Could not open file named: " and path, with each character that a text reader may take for a
// line break, show as nothing or read as an order to show text reversed replaced by "?": the C0
// controls (CR, LF, tab...), DEL, the C1 controls, Unicode's line and paragraph separators and
// the bidirectional controls. So every failure stays one line, shown as it is; a byte of a name
// that is not UTF-8 stays as it is, since it is the name's own.
QString errorLogLine(const QString& path);

}  // namespace run
