#include "imaging/automation.h"

namespace imaging {

std::int32_t toInt32(const Variant& value) {
    if (const auto* number = std::get_if<std::int32_t>(&value)) return *number;
    throw AutomationError(QStringLiteral("Type mismatch"));
}

QString toText(const Variant& value) {
    if (const auto* text = std::get_if<QString>(&value)) return *text;
    if (const auto* number = std::get_if<std::int32_t>(&value)) return QString::number(*number);
    return QString();
}

}  // namespace imaging
