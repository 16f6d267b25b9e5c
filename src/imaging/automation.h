// The imaging admin component's automation interface: properties addressed by dispatch
// identifier, read with get() and written with put(), as a late-bound caller uses them.
#pragma once

#include <cstdint>
#include <variant>

#include <QString>

#include "platform/error.h"

namespace imaging {

enum class DispId : int {
    ImageFile = 4,   // text: the path of the current image; put loads a file
    PageCount = 12,  // 32-bit integer: the number of pages of the current image; read only
};

// An automation value: nothing, a 32-bit integer or a text.
using Variant = std::variant<std::monostate, std::int32_t, QString>;

// Any failure of a call: a file that cannot be loaded, an unknown dispatch identifier, a value of
// the wrong kind. reason() says what went wrong.
class AutomationError : public platform::Error {
public:
    using platform::Error::Error;
};

class Automation {
public:
    virtual ~Automation() = default;

    // Returns the property's value; throws AutomationError when it cannot be read.
    virtual Variant get(DispId id) = 0;

    // Sets the property; throws AutomationError when the component does not take the value.
    virtual void put(DispId id, const Variant& value) = 0;
};

// Conversions a late-bound caller applies to a returned value; each throws AutomationError
// ("Type mismatch") when the value does not convert.
std::int32_t toInt32(const Variant& value);
QString toText(const Variant& value);

}  // namespace imaging
