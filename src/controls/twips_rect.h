// A control's position and size in twips, inside the client area of its container.
#pragma once

namespace platform {

struct TwipsRect {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
};

}  // namespace platform
