// Lets GoogleTest print a QString as its text rather than as a list of 2-byte objects.
#pragma once

#include <ostream>

#include <QString>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
