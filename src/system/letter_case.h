// Letter case as the directory walk ignores it, one UTF-16 unit at a time: the same folding for
// matching a name against a pattern and for the order in which names come.
#pragma once

#include <QChar>

namespace platform {

// The upper case of an ASCII byte; any other byte as it is.
inline char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The upper case of one UTF-16 unit; ASCII, the usual kind, without Qt's tables.
inline char16_t upperUnit(char16_t unit) {
    if (unit < 0x80) return static_cast<char16_t>(upperAscii(static_cast<char>(unit)));
    return static_cast<char16_t>(QChar::toUpper(char32_t{unit}));
}

}  // namespace platform
