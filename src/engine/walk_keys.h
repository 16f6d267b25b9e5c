// The keys of a walk as an owner of workers reads them on its own thread: the walk's KeyAt, the
// first index not yet handed out, and whether the walk has ended (its end reached, or its keys
// failing). Shared by the read-ahead and the reorder window.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

namespace engine {

template <typename Key>
class WalkKeys {
public:
    // The key at an index of the walk, none beyond its end.
    using KeyAt = std::function<std::optional<Key>(std::size_t index)>;

    // A walk from its index first.
    void start(KeyAt keyAt, std::size_t first = 0) {
        keyAt_ = std::move(keyAt);
        next = first;
        ended = false;
    }
    // No walk: nothing more is handed out.
    void clear() { keyAt_ = nullptr; }
    bool walking() const { return static_cast<bool>(keyAt_); }

    // The key at index; none at the walk's end or when its keys fail, which ends the walk.
    std::optional<Key> at(std::size_t index) {
        try {
            std::optional<Key> key = keyAt_(index);
            if (!key) ended = true;
            return key;
        } catch (...) {
            ended = true;
            return std::nullopt;
        }
    }

    std::size_t next = 0;  // the first index not handed out
    bool ended = false;

private:
    KeyAt keyAt_;
};

}  // namespace engine
