#include "imaging/automation.h"

#include <limits>

namespace imaging {

namespace {

// Reads optional "-" then ASCII digits only: no spaces, no "+", no grouping, no other scripts'
// digits, which QString::toInt would let through in part.
bool parseDecimal(const QString& text, std::int32_t& result) {
    qsizetype i = 0;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative) ++i;
    if (i == text.size()) return false;
    // Accumulated as a negative number, whose range is the larger one.
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return false;
        value = value * 10 - (c - u'0');
        if (value < kMin) return false;
    }
    if (!negative) {
        value = -value;
        if (value > std::numeric_limits<std::int32_t>::max()) return false;
    }
    result = static_cast<std::int32_t>(value);
    return true;
}

}  // namespace

std::int32_t toInt32(const Variant& value) {
    if (std::holds_alternative<std::monostate>(value)) return 0;
    if (const auto* number = std::get_if<std::int32_t>(&value)) return *number;
    std::int32_t parsed = 0;
    if (parseDecimal(std::get<QString>(value), parsed)) return parsed;
    throw AutomationError(QStringLiteral("Type mismatch"));
}

QString toText(const Variant& value) {
    if (const auto* text = std::get_if<QString>(&value)) return *text;
    if (const auto* number = std::get_if<std::int32_t>(&value)) return QString::number(*number);
    return QString();
}

}  // namespace imaging
