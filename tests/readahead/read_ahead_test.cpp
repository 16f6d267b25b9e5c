// The read-ahead over a folder of fake files whose counts take as long as a test wants: every load
// gives what counting the file at that moment gives, in any order the workers finish, and the
// workers stay within their bounds and are gone when the walk stops. No Qt here, so that the
// program also runs under ThreadSanitizer.
#include "readahead/read_ahead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/thread_count.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What counting a fake file gives: the identity its stat saw (0 when it found no file) and its
// pages, or the reason there are none.
struct Outcome {
    std::uint64_t identity = 0;
    int pages = 0;
    std::string failure;

    bool operator==(const Outcome&) const = default;
};

// A fake file: what a stat sees of it and what its count gives.
struct FakeFile {
    std::uint64_t identity = 0;
    int pages = 0;
    std::string failure;
};

std::string keyOf(int index) {
    return "scan" + std::to_string(index) + ".tif";
}

// The files of a folder, shared by the loading thread and the workers, and what their counts did.
class FakeFolder {
public:
    explicit FakeFolder(int files) {
        for (int i = 0; i < files; ++i) {
            FakeFile file{static_cast<std::uint64_t>(1000 + i), 1 + i % 7, {}};
            if (i % 5 == 3) file = {file.identity, 0, "not a TIFF file: " + keyOf(i)};
            files_[keyOf(i)] = file;
        }
    }

    // The count: a look at the file, then the time the file's count takes; the outcome is what
    // the look saw.
    Outcome count(const std::string& key) {
        Outcome outcome;
        std::chrono::microseconds delay{};
        {
            const std::lock_guard lock(mutex_);
            ++inFlight_;
            maxInFlight_ = std::max(maxInFlight_, inFlight_);
            if (const auto file = files_.find(key); file != files_.end()) {
                outcome = {file->second.identity, file->second.pages, file->second.failure};
            } else {
                outcome.failure = "No such file or directory";
            }
            delay = delayOf_(key);
        }
        std::this_thread::sleep_for(delay);
        const std::lock_guard lock(mutex_);
        --inFlight_;
        ++counts_[key];
        counted_.notify_all();
        if (key == throwingKey_) throw std::runtime_error("count failed");
        return outcome;
    }

    // The load's own stat: the file is still the one the count saw.
    bool stillHolds(const std::string& key, const Outcome& ahead) {
        const std::lock_guard lock(mutex_);
        const auto file = files_.find(key);
        return ahead.identity != 0 && file != files_.end() &&
               file->second.identity == ahead.identity;
    }

    // What a count in sequence gives for the file as it is now.
    Outcome now(const std::string& key) {
        const std::lock_guard lock(mutex_);
        if (const auto file = files_.find(key); file != files_.end())
            return {file->second.identity, file->second.pages, file->second.failure};
        return {0, 0, "No such file or directory"};
    }

    void change(const std::string& key, std::optional<FakeFile> file) {
        const std::lock_guard lock(mutex_);
        if (file) {
            files_[key] = *file;
        } else {
            files_.erase(key);
        }
    }

    void waitUntilCounted(const std::string& key) {
        std::unique_lock lock(mutex_);
        counted_.wait(lock, [&] { return counts_[key] > 0; });
    }

    int countsOf(const std::string& key) {
        const std::lock_guard lock(mutex_);
        return counts_[key];
    }

    int totalCounts() {
        const std::lock_guard lock(mutex_);
        int total = 0;
        for (const auto& [key, n] : counts_) total += n;
        return total;
    }

    int maxInFlight() {
        const std::lock_guard lock(mutex_);
        return maxInFlight_;
    }

    void setDelay(std::function<std::chrono::microseconds(const std::string&)> delayOf) {
        const std::lock_guard lock(mutex_);
        delayOf_ = std::move(delayOf);
    }

    void setThrowingKey(const std::string& key) {
        const std::lock_guard lock(mutex_);
        throwingKey_ = key;
    }

private:
    std::mutex mutex_;
    std::condition_variable counted_;
    std::map<std::string, FakeFile> files_;
    std::map<std::string, int> counts_;
    int inFlight_ = 0;
    int maxInFlight_ = 0;
    std::function<std::chrono::microseconds(const std::string&)> delayOf_ = [](auto&) {
        return 0us;
    };
    std::string throwingKey_;
};

using FakeReadAhead = readahead::ReadAhead<std::string, Outcome>;

// The walk's keys as the window gives them: scan0.tif to the last, and how far they were read.
struct Walk {
    int size;
    int read = 0;

    FakeReadAhead::NextKey keys() {
        return [this]() -> std::optional<std::string> {
            if (read == size) return std::nullopt;
            return keyOf(read++);
        };
    }
};

// A slow file on a share: its count's time varies, so that the workers finish out of order.
std::chrono::microseconds shareDelay(const std::string& key) {
    return std::chrono::microseconds(200 + std::hash<std::string>{}(key) % 1800);
}

// The threads of this process now. ThreadSanitizer starts one of its own with the first thread
// that the program makes, so one is made and ended before the first count; and since a joined
// thread can still be listed for a moment while the system removes it, the first count waits
// until the listing has settled.
int threadCount() {
    static const bool settled = [] {
        std::thread([] {}).join();
        const auto deadline = Clock::now() + 1s;
        int last = testing_support::tasksOfThisProcess();
        for (int unchanged = 0; unchanged < 5 && Clock::now() < deadline;) {
            std::this_thread::sleep_for(2ms);
            const int now = testing_support::tasksOfThisProcess();
            unchanged = now == last ? unchanged + 1 : 0;
            last = now;
        }
        return true;
    }();
    (void)settled;
    return testing_support::tasksOfThisProcess();
}

// Waits a little for the threads of this process to be as many as expected: a thread that has
// been joined can still be listed for a moment while the system removes it.
int threadCountOnceItIs(int expected) {
    const auto deadline = Clock::now() + 1s;
    int count = threadCount();
    while (count != expected && Clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
        count = threadCount();
    }
    return count;
}

class ReadAheadTest : public ::testing::Test {
protected:
    explicit ReadAheadTest(int files = 1000) : folder_(files), walk_{files} {}

    FakeReadAhead makeReadAhead(readahead::ReadAheadLimits limits = {}) {
        return FakeReadAhead([this](const std::string& key) { return folder_.count(key); },
                             [this](const std::string& key, const Outcome& ahead) {
                                 return folder_.stillHolds(key, ahead);
                             },
                             limits);
    }

    FakeFolder folder_;
    Walk walk_;
};

TEST_F(ReadAheadTest, EveryLoadGivesWhatASequentialCountGivesInTheWalksOrder) {
    folder_.setDelay(shareDelay);
    FakeReadAhead readAhead = makeReadAhead();
    readAhead.start(walk_.keys(), /*slow=*/true);
    for (int i = 0; i < walk_.size; ++i) {
        const std::string key = keyOf(i);
        EXPECT_EQ(readAhead.load(key), folder_.now(key)) << key;
        EXPECT_EQ(folder_.countsOf(key), 1) << key << ": counted once, ahead or here";
        EXPECT_TRUE(readAhead.countingAhead());
    }
    readAhead.stop();
    EXPECT_EQ(folder_.totalCounts(), walk_.size);
}

// How a file changes between its count ahead and its load.
struct Change {
    std::string name;
    std::optional<FakeFile> file;  // nothing: it is gone
};

void PrintTo(const Change& change, std::ostream* out) {
    *out << change.name;
}

class ChangedFileTest : public ReadAheadTest, public ::testing::WithParamInterface<Change> {};

TEST_P(ChangedFileTest, IsCountedAfreshAtItsLoad) {
    const std::string changed = keyOf(20);
    folder_.setDelay(shareDelay);
    FakeReadAhead readAhead = makeReadAhead();
    readAhead.start(walk_.keys(), /*slow=*/true);
    for (int i = 0; i < 40; ++i) {
        const std::string key = keyOf(i);
        if (key == changed) {
            folder_.waitUntilCounted(key);
            folder_.change(key, GetParam().file);
        }
        EXPECT_EQ(readAhead.load(key), folder_.now(key)) << key;
    }
    EXPECT_EQ(folder_.countsOf(changed), 2);
}

// Each change gives the file a new identity, as its stat would: a new size or times, or another
// inode.
const Change kChanges[] = {
    {"GrownByAPage", FakeFile{5001, 3, {}}},
    {"RewrittenDamaged", FakeFile{5002, 0, "the directory chain is truncated"}},
    {"ReplacedByAFifo", FakeFile{5003, 0, "not a regular file"}},
    {"Removed", std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Changes, ChangedFileTest, ::testing::ValuesIn(kChanges),
                         [](const auto& row) { return row.param.name; });

TEST_F(ReadAheadTest, StaysWithinItsWorkersAndItsWindow) {
    folder_.setDelay([](const std::string&) { return 300us; });
    readahead::ReadAheadLimits limits;
    limits.workers = 4;
    limits.window = 12;
    limits.batch = 4;
    FakeReadAhead readAhead = makeReadAhead(limits);
    readAhead.start(walk_.keys(), /*slow=*/true);
    for (int i = 0; i < walk_.size; ++i) {
        EXPECT_EQ(readAhead.load(keyOf(i)), folder_.now(keyOf(i)));
        // The keys read are the loads made and at most a window beyond them.
        EXPECT_LE(walk_.read, i + 1 + static_cast<int>(limits.window));
        if (i % 10 == 0) std::this_thread::sleep_for(2ms);  // the workers run as far as they may
    }
    EXPECT_LE(folder_.maxInFlight(), 4 + 1) << "the workers and the load itself";
}

TEST_F(ReadAheadTest, StopMidWalkLeavesNoThreadAndDropsWhatWasNotLoaded) {
    const int before = threadCount();
    folder_.setDelay([](const std::string&) { return 20ms; });
    {
        FakeReadAhead readAhead = makeReadAhead();
        readAhead.start(walk_.keys(), /*slow=*/true);
        for (int i = 0; i < 3; ++i) readAhead.load(keyOf(i));
        EXPECT_GT(threadCount(), before);

        const auto begin = Clock::now();
        readAhead.stop();
        // Each worker finishes the one count it is making, 20 ms, and starts no other.
        EXPECT_LT(Clock::now() - begin, 2s);
        EXPECT_EQ(threadCountOnceItIs(before), before);
        const int counts = folder_.totalCounts();
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(folder_.totalCounts(), counts);

        // Without a walk every load counts at once, in place.
        EXPECT_EQ(readAhead.load(keyOf(100)), folder_.now(keyOf(100)));

        // A window that closes mid-walk destroys the read-ahead without a stop.
        readAhead.start(walk_.keys(), /*slow=*/true);
        readAhead.load(keyOf(3));
    }
    EXPECT_EQ(threadCountOnceItIs(before), before);
}

TEST_F(ReadAheadTest, FastFilesAreCountedInPlaceAndSlowOnesAhead) {
    const int before = threadCount();
    std::atomic<bool> slow = false;
    folder_.setDelay([&slow](const std::string&) { return slow ? 25ms : 0ms; });
    // Far from the times of the files here, so that a busy machine cannot blur them.
    readahead::ReadAheadLimits limits;
    limits.slowFiles = {.slowCount = 20ms, .fastCount = 5ms, .fastRun = 16};
    FakeReadAhead readAhead = makeReadAhead(limits);
    readAhead.start(walk_.keys(), /*slow=*/false);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(readAhead.load(keyOf(i)), folder_.now(keyOf(i)));
        ASSERT_FALSE(readAhead.countingAhead()) << keyOf(i);
    }
    EXPECT_EQ(threadCount(), before) << "a warm walk starts no thread";
    EXPECT_EQ(walk_.read, 0) << "nor reads its keys";

    slow = true;  // say, the rest of the folder is not in the cache
    EXPECT_EQ(readAhead.load(keyOf(100)), folder_.now(keyOf(100)));
    EXPECT_TRUE(readAhead.countingAhead());
    for (int i = 101; i < 150; ++i) EXPECT_EQ(readAhead.load(keyOf(i)), folder_.now(keyOf(i)));

    slow = false;  // and then it is again
    int i = 150;
    for (; i < walk_.size && readAhead.countingAhead(); ++i)
        EXPECT_EQ(readAhead.load(keyOf(i)), folder_.now(keyOf(i)));
    EXPECT_FALSE(readAhead.countingAhead());
    EXPECT_LT(i, walk_.size);
    for (; i < walk_.size; ++i) EXPECT_EQ(readAhead.load(keyOf(i)), folder_.now(keyOf(i)));
    for (int k = 0; k < walk_.size; ++k) EXPECT_EQ(folder_.countsOf(keyOf(k)), 1) << keyOf(k);
}

TEST_F(ReadAheadTest, LoadsThatLeaveTheWalksOrderAreStillCountedRight) {
    folder_.setDelay(shareDelay);
    FakeReadAhead readAhead = makeReadAhead();
    readAhead.start(walk_.keys(), /*slow=*/true);
    // Names skipped, a name the walk never gave, one gone back to, one beyond its end.
    const std::vector<std::string> loads = {keyOf(0),  keyOf(1),         keyOf(2),    keyOf(9),
                                            keyOf(10), keyOf(11),        "other.tif", keyOf(4),
                                            keyOf(12), keyOf(walk_.size)};
    for (const std::string& key : loads) EXPECT_EQ(readAhead.load(key), folder_.now(key)) << key;
}

TEST_F(ReadAheadTest, ACountThatThrowsAheadThrowsAtItsLoad) {
    folder_.setThrowingKey(keyOf(5));
    FakeReadAhead readAhead = makeReadAhead();
    readAhead.start(walk_.keys(), /*slow=*/true);
    for (int i = 0; i < 10; ++i) {
        if (i == 5) {
            folder_.waitUntilCounted(keyOf(5));
            EXPECT_THROW(readAhead.load(keyOf(5)), std::runtime_error);
        } else {
            EXPECT_EQ(readAhead.load(keyOf(i)), folder_.now(keyOf(i)));
        }
    }
}

TEST(SlowFilesTest, SwitchesOnAtOneSlowCountAndOffAfterARunOfFastOnes) {
    readahead::SlowFiles files({.slowCount = 1ms, .fastCount = 100us, .fastRun = 3});
    files.countedInSequence(900us);
    EXPECT_FALSE(files.slow());
    files.countedInSequence(1ms);
    EXPECT_TRUE(files.slow());
    for (auto took : {50us, 50us, 150us, 50us, 50us}) files.countedAhead(took);
    EXPECT_TRUE(files.slow()) << "the slow count in between starts the run again";
    files.countedAhead(99us);
    EXPECT_FALSE(files.slow());
}

}  // namespace
