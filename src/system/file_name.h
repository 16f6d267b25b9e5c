// File names as Qt text and back, without losing a byte. A name here is any string of bytes:
// valid UTF-8 decodes as usual, and every byte that is not part of a valid sequence becomes one
// lone surrogate, U+DC80 to U+DCFF, which encodes back to that byte (Python's "surrogateescape").
// The directory walk, the open and the error log all use this one pair, so a name that is not
// UTF-8 is found, opened and logged as the very file it is, under every locale.
#pragma once

#include <string_view>

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace platform {

// Returns the text for a name in the file system's bytes; encodeFileName gives the same bytes
// back for every input.
QString decodeFileName(std::string_view bytes);

// Returns the file system's bytes for a text: UTF-8, with each U+DC80..U+DCFF as the byte it
// stands for. A surrogate that no name can decode to (unpaired, outside that range) becomes
// U+FFFD, so it never names an existing file by accident.
QByteArray encodeFileName(QStringView text);

// Whether unit stands for a byte that decodeFileName could not decode (U+DC80 to U+DCFF).
bool isEscapedByte(char16_t unit);

// Returns the text with each byte that decodeFileName could not decode shown as U+FFFD: a form
// for people to read, never to open.
QString readableFileName(QString text);

}  // namespace platform
