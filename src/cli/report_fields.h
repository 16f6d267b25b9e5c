// The numbers of the reports of pages and of paper as their fields write them.
#pragma once

#include <cmath>
#include <cstdint>

#include <QByteArray>

namespace cli {

inline QByteArray integerField(std::int64_t value) {
    return QByteArray::number(static_cast<qlonglong>(value));
}

// value with `places` decimals: 297.0, 3.00.
inline QByteArray fixedField(double value, int places) {
    return QByteArray::number(value, 'f', places);
}

// A number as a file states it: whole numbers without decimals (300), others with up to four
// (118.1102); empty for a number that is not finite.
inline QByteArray statedField(double value) {
    if (!std::isfinite(value)) return {};
    if (value == std::trunc(value) && std::abs(value) < 1e15)
        return QByteArray::number(static_cast<qlonglong>(value));
    QByteArray text = QByteArray::number(value, 'f', 4);
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith('.')) text.chop(1);
    return text;
}

}  // namespace cli
