// The imaging admin component's automation interface: properties addressed by dispatch
// identifier, read with get() and written with put(), as a late-bound caller uses them.
#pragma once

#include <cstdint>
#include <variant>

#include <QString>

#include "system/error.h"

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

// Returns the value as a 32-bit integer: an integer as it is, a text of plain decimal digits
// (optional leading "-") within range, nothing as 0; throws AutomationError ("Type mismatch")
// for any other text.
std::int32_t toInt32(const Variant& value);

// Returns the value as a text: a text as it is, an integer in decimal, nothing as "".
QString toText(const Variant& value);

}  // namespace imaging
