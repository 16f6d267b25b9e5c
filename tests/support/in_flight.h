// How many calls run at once, and the most that ever did: for the tests of the workers' limits.
#pragma once

#include <atomic>

namespace testing_support {

class InFlight {
public:
    void enter() {
        const int now = ++now_;
        int seen = most_.load();
        while (now > seen && !most_.compare_exchange_weak(seen, now)) {
        }
    }
    void leave() { --now_; }
    int most() const { return most_.load(); }

private:
    std::atomic<int> now_{0};
    std::atomic<int> most_{0};
};

}  // namespace testing_support
