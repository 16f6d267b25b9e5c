// The reorder window over a walk of fake files whose counts take times of their own, so that the
// workers finish out of order: what comes out is every file once, in the walk's order, in every
// shape; a count that throws in a worker is made again by the owner; the window never holds more
// than its depth; and a walk stopped midway starts again where it is told. No Qt here, so that
// the program also runs under ThreadSanitizer.
#include "engine/reorder_window.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/in_flight.h"
#include "support/thread_count.h"

namespace {

using Window = engine::ReorderWindow<std::size_t, std::size_t>;

// Counts of index give index * 3 after a wait of their own; the counts in flight at once and
// the files handed out ahead of the owner are watched.
class FakeFiles {
public:
    explicit FakeFiles(std::size_t files) : files_(files), counted_(files) {}

    std::optional<std::size_t> keyAt(std::size_t index) {
        if (index >= files_) return std::nullopt;
        // Handed out and not yet given back, this one included.
        const std::size_t ahead = index + 1 - given_.load();
        if (ahead > mostAhead_) mostAhead_ = ahead;
        return index;
    }

    std::size_t count(std::size_t index) {
        inFlight_.enter();
        std::this_thread::sleep_for(std::chrono::microseconds(index * 37 % 200));
        ++counted_[index];
        inFlight_.leave();
        if (index == throwsAt && std::this_thread::get_id() != owner)
            throw std::runtime_error("lost");
        return index * 3;
    }

    void given(std::size_t index) { given_ = index + 1; }
    int timesCounted(std::size_t index) const { return counted_[index].load(); }
    int mostInFlight() const { return inFlight_.most(); }
    std::size_t mostAhead() const { return mostAhead_; }

    std::size_t throwsAt = SIZE_MAX;
    std::thread::id owner = std::this_thread::get_id();

private:
    std::size_t files_;
    std::vector<std::atomic<int>> counted_;
    std::atomic<std::size_t> given_{0};
    std::size_t mostAhead_ = 0;  // the owner's thread only
    testing_support::InFlight inFlight_;
};

struct Shape {
    const char* name;
    engine::ReadAheadShape shape;
};

const Shape kShapes[] = {
    {"InPlace", {0, 0, 1}},
    {"OneWorker", {1, 64, 16}},
    {"SpreadClaimingSeveral", {6, 1024, 256}},
    {"DeepOneAtATime", {32, 128, 32}},
};

class ReorderWindowTest : public ::testing::TestWithParam<Shape> {};

TEST_P(ReorderWindowTest, GivesEveryFileOnceInTheWalksOrder) {
    constexpr std::size_t kFiles = 3000;
    FakeFiles files(kFiles);
    files.throwsAt = 1234;
    {
        Window window([&](std::size_t i) { return files.count(i); });
        window.start([&](std::size_t i) { return files.keyAt(i); });
        window.reshape(GetParam().shape);
        for (std::size_t expected = 0; expected < kFiles; ++expected) {
            std::optional<Window::Counted> counted = window.next();
            ASSERT_TRUE(counted) << expected;
            ASSERT_EQ(counted->key, expected);
            ASSERT_EQ(counted->outcome, expected * 3);
            files.given(expected);
        }
        EXPECT_FALSE(window.next()) << "the walk has ended";
        EXPECT_LE(static_cast<std::size_t>(files.mostInFlight()),
                  std::max<std::size_t>(GetParam().shape.workers, 1) + 1);
        // The whole depth is used, and no more.
        EXPECT_EQ(files.mostAhead(), std::max<std::size_t>(GetParam().shape.depth, 1));
        window.stop();
        EXPECT_EQ(window.threads(), 0u);
    }
    for (std::size_t i = 0; i < kFiles; ++i) {
        // The one that threw in a worker was counted again by the owner (once only when the
        // owner came to it first).
        if (i == files.throwsAt) {
            EXPECT_GE(files.timesCounted(i), 1);
            EXPECT_LE(files.timesCounted(i), 2);
        } else {
            ASSERT_EQ(files.timesCounted(i), 1) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ReorderWindowTest, ::testing::ValuesIn(kShapes),
                         [](const auto& row) { return std::string(row.param.name); });

// Stopped midway, with workers busy, and started again further on: nothing of the first walk
// comes out, and the workers are gone once stop returns.
TEST(ReorderWindowRestartTest, StartsAgainWhereItIsTold) {
    FakeFiles files(2000);
    // ThreadSanitizer starts a thread of its own with the first that the program makes.
    std::thread([] {}).join();
    const int threadsBefore =
        testing_support::tasksOnceAtMost(testing_support::tasksOfThisProcess());
    Window window([&](std::size_t i) { return files.count(i); });
    window.start([&](std::size_t i) { return files.keyAt(i); });
    window.reshape({8, 256, 64});
    for (std::size_t i = 0; i < 100; ++i) ASSERT_EQ(window.next()->key, i);
    window.stop();
    EXPECT_EQ(window.threads(), 0u);
    EXPECT_LE(testing_support::tasksOnceAtMost(threadsBefore), threadsBefore);
    window.start([&](std::size_t i) { return files.keyAt(i); }, 1500);
    for (std::size_t i = 1500; i < 2000; ++i) ASSERT_EQ(window.next()->key, i);
    EXPECT_FALSE(window.next());
}

// Files left out by the owner (repeats) are skipped without stopping a worker: the files after
// them still come from the workers, in order, and a worker that was counting a skipped file,
// among the files it took at once, still puts the rest of them in their slots.
TEST(ReorderWindowRestartTest, SkippedFilesLeaveTheWorkersCountingOn) {
    FakeFiles files(3000);
    Window window([&](std::size_t i) { return files.count(i); });
    window.start([&](std::size_t i) { return files.keyAt(i); });
    window.reshape({6, 1024, 256});
    std::size_t fromWorkers = 0;
    for (std::size_t i = 0; i < 3000;) {
        std::optional<Window::Counted> counted = window.next();
        ASSERT_TRUE(counted) << i;
        ASSERT_EQ(counted->key, i);
        ASSERT_EQ(counted->outcome, i * 3);
        fromWorkers += counted->ahead;
        files.given(i);
        const std::size_t left = i % 7 == 0 ? 900 : i % 3;  // past the depth now and then
        window.skip(left);
        i += 1 + left;
        ASSERT_EQ(window.threads(), 6u) << "a skip stopped the workers";
    }
    EXPECT_GT(fromWorkers, 0u);
    window.stop();
}

// Workers take several files at once; stopped, each finishes only the one it was counting, not
// the rest of what it took. Which files were counted before the stop depends on how the threads
// ran, so only those begun once the stop was under way are told.
TEST(ReorderWindowRestartTest, AStopEndsEachWorkerAfterTheFileItIsCounting) {
    std::atomic<bool> stopping{false};
    std::atomic<int> begunWhileStopping{0};
    Window window([&](std::size_t i) {
        if (stopping.load()) ++begunWhileStopping;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return i;
    });
    window.start([](std::size_t i) { return std::optional<std::size_t>(i); });
    constexpr std::size_t kWorkers = 2;
    window.reshape({kWorkers, 128, 64});  // 8 files taken at once
    ASSERT_EQ(window.next()->key, 0u);
    stopping = true;
    window.stop();
    // Each worker is early in its eight when the stop comes, and would begin the rest of them
    // (a dozen files) if it finished what it took. A worker may begin one file as the stop
    // begins, or two where the stopping thread is held up between the flag and the stop.
    EXPECT_LE(begunWhileStopping.load(), static_cast<int>(2 * kWorkers));
}

}  // namespace
