// The numbers of the reports of pages and of paper as their fields write them.
#pragma once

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

}  // namespace cli
