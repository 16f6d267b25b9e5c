// A file name (Qt text whose lone surrogates U+DC80..U+DCFF stand for bytes that are not UTF-8,
// as platform::decodeFileName makes it) in the forms that the reports write.
#pragma once

#include <QByteArray>
#include <QString>

namespace cli {

// For a person, on a terminal: UTF-8, with each control character (C0, DEL, C1, U+2028,
// U+2029, the bidirectional controls: platform::isTextControl) and each byte that is not UTF-8
// written as \xNN (a character as the bytes of its UTF-8), and "\" as "\\", so that the exact bytes
// can still be read back from it.
QByteArray readableName(const QString& name);

// The name's own bytes.
QByteArray nameBytes(const QString& name);

// Whether the name holds bytes that are not UTF-8.
bool hasUndecodableBytes(const QString& name);

// A field of RFC 4180: as it is, or in double quotes (doubled inside) when it holds a comma, a
// double quote, CR or LF.
QByteArray csvField(const QByteArray& bytes);

// A JSON string, quotes included: valid UTF-8 throughout, U+FFFD for each byte that is not
// UTF-8, with '"', '\' and the controls of platform::isTextControl (C0, DEL as \u007f, C1 as
// \u009b, the bidirectional controls) escaped, so that no viewer of the line acts on them.
QByteArray jsonString(const QString& text);

}  // namespace cli
