// Decides whether counting ahead is worth it: only while files are slow to count. On a warm cache
// a file costs about 10 us and handing it between threads would cost more than it saves; on a
// network share or a cold disk a file waits 0.2-7 ms on the device and a dozen of them can wait at
// once.
#pragma once

#include <chrono>
#include <cstddef>

namespace readahead {

struct SlowFileLimits {
    // A count in sequence that takes this long was waiting on the device, not the processor.
    std::chrono::microseconds slowCount{1000};
    // A count ahead below this one was served from memory ...
    std::chrono::microseconds fastCount{100};
    // ... and this many of them in a row mean the files are fast again.
    std::size_t fastRun = 64;
};

class SlowFiles {
public:
    explicit SlowFiles(SlowFileLimits limits = {}, bool slowFromStart = false)
        : limits_(limits), slow_(slowFromStart) {}

    bool slow() const { return slow_; }

    // A count made in sequence, while files are not slow, took this long.
    void countedInSequence(std::chrono::nanoseconds took) {
        if (took >= limits_.slowCount) {
            slow_ = true;
            fastInARow_ = 0;
        }
    }

    // A count made ahead, while files are slow, took this long.
    void countedAhead(std::chrono::nanoseconds took) {
        fastInARow_ = took < limits_.fastCount ? fastInARow_ + 1 : 0;
        if (fastInARow_ >= limits_.fastRun) {
            slow_ = false;
            fastInARow_ = 0;
        }
    }

private:
    SlowFileLimits limits_;
    bool slow_;
    std::size_t fastInARow_ = 0;
};

}  // namespace readahead
