// How a read-ahead counts a walk's next files: the shape its owner gives it.
#pragma once

#include <cstddef>

namespace engine {

// How the read-ahead counts: workers counting at once (0: none), keys handed out ahead of the
// loads at most, and keys handed out together with one wake-up.
struct ReadAheadShape {
    std::size_t workers = 0;
    std::size_t depth = 0;
    std::size_t batch = 1;

    friend bool operator==(const ReadAheadShape&, const ReadAheadShape&) = default;
};

}  // namespace engine
