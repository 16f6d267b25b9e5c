// The read-ahead over a walk of fake files whose counts take as long as a test wants: every take
// gives the count of its own index whatever order the workers finish in, each file is counted
// once when the loads follow the walk, the workers stay within their shape, and none is left
// once the walk stops. No Qt here, so that the program also runs under ThreadSanitizer.
#include "engine/read_ahead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/thread_count.h"

namespace {

using namespace std::chrono_literals;

// A fake walk of files "scan0.tif" ... whose counts give their index times three, each taking
// a time of its own so that the workers finish out of order.
class FakeWalk {
public:
    explicit FakeWalk(std::size_t files) : files_(files), counted_(files) {}

    std::optional<std::string> keyAt(std::size_t index) const {
        if (index >= files_) return std::nullopt;
        return "scan" + std::to_string(index) + ".tif";
    }

    std::size_t count(const std::string& key) {
        const std::size_t index = std::stoul(key.substr(4));
        const int now = ++inFlight_;
        int seen = mostInFlight_.load();
        while (now > seen && !mostInFlight_.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(std::chrono::microseconds(index * 37 % 300));
        ++counted_[index];
        --inFlight_;
        if (index == throwsAt) throw std::runtime_error("lost");
        return index * 3;
    }

    int timesCounted(std::size_t index) const { return counted_[index].load(); }
    int mostInFlight() const { return mostInFlight_.load(); }
    void forgetMostInFlight() { mostInFlight_ = 0; }

    std::size_t throwsAt = SIZE_MAX;

private:
    std::size_t files_;
    std::vector<std::atomic<int>> counted_;
    std::atomic<int> inFlight_{0};
    std::atomic<int> mostInFlight_{0};
};

using FakeReadAhead = engine::ReadAhead<std::string, std::size_t>;

class ReadAheadTest : public ::testing::Test {
protected:
    explicit ReadAheadTest(std::size_t files = 600) : walk_(files), files_(files) {
        readAhead_.start([this](std::size_t index) { return walk_.keyAt(index); });
    }

    // The load of index as the engine makes it: what was counted ahead, else a count now.
    std::size_t load(std::size_t index) {
        std::optional<FakeReadAhead::Taken> taken = readAhead_.take(index);
        readAhead_.topUp(index + 1);
        if (taken && taken->outcome) {
            ++countedAhead_;
            return *taken->outcome;
        }
        return walk_.count(*walk_.keyAt(index));
    }

    FakeWalk walk_;
    std::size_t files_;
    std::size_t countedAhead_ = 0;  // loads that found their count made ahead
    FakeReadAhead readAhead_{[this](const std::string& key) { return walk_.count(key); }};
};

TEST_F(ReadAheadTest, EveryLoadGetsItsOwnCountAndEachFileIsCountedOnce) {
    readAhead_.reshape({8, 32, 8});
    for (std::size_t index = 0; index < files_; ++index) ASSERT_EQ(load(index), index * 3);
    for (std::size_t index = 0; index < files_; ++index)
        EXPECT_EQ(walk_.timesCounted(index), 1) << "file " << index;
}

TEST_F(ReadAheadTest, ReadsTheWalkAsFarAsItsDepthAndCountsWithItsWorkersAtMost) {
    readAhead_.reshape({4, 40, 10});
    for (std::size_t index = 0; index < 200; ++index) {
        load(index);
        EXPECT_GE(readAhead_.readUpTo(), std::min(files_, index + 1 + 30)) << "after " << index;
        EXPECT_LE(readAhead_.readUpTo(), index + 1 + 40) << "after " << index;
    }
    EXPECT_LE(walk_.mostInFlight(), 4 + 1);  // the workers and the load's own count
    EXPECT_LE(readAhead_.threads(), 4u);

    // More workers at the next load, though the queue is deeper than the new depth.
    readAhead_.reshape({8, 16, 8});
    load(200);
    EXPECT_EQ(readAhead_.threads(), 8u);

    // Fewer at once from here on, though eight threads are there, and none: the files are then
    // counted at their loads.
    readAhead_.reshape({1, 8, 1});
    load(201);  // the counts begun before the shrink end
    walk_.forgetMostInFlight();
    for (std::size_t index = 202; index < 400; ++index) ASSERT_EQ(load(index), index * 3);
    EXPECT_LE(walk_.mostInFlight(), 1 + 1);
    EXPECT_EQ(readAhead_.threads(), 8u);
    readAhead_.reshape({0, 0, 1});
    const std::size_t readBefore = readAhead_.readUpTo();
    for (std::size_t index = 400; index < files_; ++index) ASSERT_EQ(load(index), index * 3);
    EXPECT_LE(readAhead_.readUpTo(), readBefore) << "nothing more handed out";
}

TEST_F(ReadAheadTest, LoadsThatLeaveTheWalksOrderAreStillCountedRight) {
    readAhead_.reshape({8, 32, 8});
    // Indices skipped, one gone back to, one beyond the walk's end.
    for (const std::size_t index : {0, 1, 2, 50, 51, 10, 11, 300, 299, 301})
        EXPECT_EQ(load(index), index * 3) << "file " << index;
    EXPECT_FALSE(readAhead_.take(files_ + 5).has_value());
}

TEST_F(ReadAheadTest, ACountThatThrowsAheadLeavesTheLoadToCount) {
    walk_.throwsAt = 5;
    readAhead_.reshape({2, 16, 2});
    load(0);
    std::optional<FakeReadAhead::Taken> taken;
    for (std::size_t index = 1; index <= 5; ++index) taken = readAhead_.take(index);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->key, "scan5.tif");
    EXPECT_FALSE(taken->outcome.has_value());
}

TEST_F(ReadAheadTest, StopMidWalkLeavesNoWorkerAndANewWalkStartsAfresh) {
    // ThreadSanitizer starts a thread of its own with the first that the program makes.
    std::thread([] {}).join();
    const int threadsBefore =
        testing_support::tasksOnceAtMost(testing_support::tasksOfThisProcess());
    readAhead_.reshape({16, 64, 16});
    for (std::size_t index = 0; index < 20; ++index) load(index);
    EXPECT_GT(testing_support::tasksOfThisProcess(), threadsBefore);
    readAhead_.stop();
    EXPECT_EQ(readAhead_.threads(), 0u);
    EXPECT_LE(testing_support::tasksOnceAtMost(threadsBefore), threadsBefore);

    readAhead_.start([this](std::size_t index) { return walk_.keyAt(index); });
    EXPECT_EQ(readAhead_.readUpTo(), 0u);
    countedAhead_ = 0;
    for (std::size_t index = 0; index < 100; ++index) {
        ASSERT_EQ(load(index), index * 3);
        std::this_thread::sleep_for(200us);  // time for the new workers to count ahead
    }
    EXPECT_GT(countedAhead_, 0u) << "the new walk's workers count";
}

// A depth below the batch still hands out what it can while nothing is handed out.
TEST_F(ReadAheadTest, ADepthBelowTheBatchStillCountsAhead) {
    readAhead_.reshape({2, 4, 8});
    load(0);
    EXPECT_EQ(readAhead_.readUpTo(), 1u + 4u);
    for (std::size_t index = 1; index < 50; ++index) ASSERT_EQ(load(index), index * 3);
}

}  // namespace
