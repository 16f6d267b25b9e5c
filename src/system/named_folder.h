// A folder named from outside the folder browser (the command line, a drop): its path in the
// form the browser gives, and whether it can be opened. Names are the file system's bytes, so a
// folder whose name is not UTF-8 is the very folder it names.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

struct NamedFolder {
    QString path;     // as decodeFileName gives it, for encodeFileName to turn back into bytes
    int failure = 0;  // 0, or the errno value why it is no folder that can be opened
};

// Returns the folder at path (bytes; relative to the current folder unless absolute) as the
// folder browser gives one: absolute, without "." or empty parts, without a trailing separator
// except the root's, and with a ".." resolved as the system resolves it (through links); and 0,
// or why it cannot be opened as a folder (ENOENT for an empty path).
NamedFolder nameFolder(const QByteArray& path);

}  // namespace platform
