// How the next files of a walk are counted.
#pragma once

namespace engine {

enum class CountMode {
    InPlace,  // each file at its load
    Deep,     // many files ahead, since each waits on the device (a share, a cold disk)
    Spread,   // a few files ahead on the other cores: a long walk of fast files, or decoding
};

}  // namespace engine
