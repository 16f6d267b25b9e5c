// The counter in order over a walk of fake files whose counts take times of their own: every
// file's own count, in the walk's order, in every mode; a refusal for want of descriptors in a
// worker is no failure of the file's; asked out of order, it counts on from there.
#include "engine/ordered_counter.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "engine/count_mode.h"
#include "engine/walk_files.h"

namespace {

using engine::CountMode;

constexpr std::size_t kFiles = 2000;

// Files named by their index, with no folder: the counts below never open them.
class NamedFiles : public engine::WalkFiles {
public:
    std::optional<engine::WalkFile> at(std::size_t index) override {
        if (index >= kFiles) return std::nullopt;
        return engine::WalkFile{nullptr, QByteArray::number(static_cast<qulonglong>(index))};
    }
};

std::int32_t pagesOf(std::size_t index) {
    return static_cast<std::int32_t>(index % 5 + 1);
}

engine::WalkCounterOptions options(CountMode mode) {
    engine::WalkCounterOptions options;
    options.fixedMode = mode;
    options.onNetworkOrFuse = [](const platform::Folder&) { return false; };
    options.count = [](const engine::WalkFile& file) {
        const std::size_t index = file.name.toULongLong();
        std::this_thread::sleep_for(std::chrono::microseconds(index * 37 % 150));
        return engine::CountedFile{imaging::PageCount::counted(pagesOf(index), {}), 0, {}};
    };
    return options;
}

TEST(OrderedCounterTest, GivesEveryFileItsOwnCountInEveryMode) {
    for (const CountMode mode : {CountMode::InPlace, CountMode::Spread, CountMode::Deep}) {
        engine::OrderedCounter counter(options(mode));
        counter.start(std::make_unique<NamedFiles>());
        for (std::size_t i = 0; i < kFiles; ++i) {
            const imaging::PageCount count = counter.count(i);
            ASSERT_TRUE(count.ok()) << i;
            ASSERT_EQ(count.pages(), pagesOf(i)) << i;
        }
        counter.stop();
    }
}

TEST(OrderedCounterTest, AFileRefusedForWantOfDescriptorsInAWorkerIsCountedAgain) {
    engine::WalkCounterOptions counting = options(CountMode::Deep);
    const std::thread::id owner = std::this_thread::get_id();
    std::mutex mutex;
    std::set<std::size_t> refused;
    counting.count = [inner = counting.count, owner, &mutex,
                      &refused](const engine::WalkFile& file) {
        const std::size_t index = file.name.toULongLong();
        if (std::this_thread::get_id() != owner && index % 400 == 7) {
            const std::lock_guard lock(mutex);
            if (refused.insert(index).second) {
                return engine::CountedFile{
                    imaging::PageCount::failed(QStringLiteral("Too many open files"), {}, EMFILE),
                    0,
                    {}};
            }
        }
        return inner(file);
    };
    engine::OrderedCounter counter(std::move(counting));
    counter.start(std::make_unique<NamedFiles>());
    for (std::size_t i = 0; i < kFiles; ++i) ASSERT_TRUE(counter.count(i).ok()) << i;
    EXPECT_FALSE(refused.empty()) << "the workers counted none of the refused files";
}

// Files left out here and there, as repeats are: every file asked for has its own count.
TEST(OrderedCounterTest, FilesLeftOutAreSkipped) {
    for (const CountMode mode : {CountMode::Spread, CountMode::Deep}) {
        engine::OrderedCounter counter(options(mode));
        counter.start(std::make_unique<NamedFiles>());
        for (std::size_t i = 0; i < kFiles; i += 1 + i % 3) {
            ASSERT_EQ(counter.count(i).pages(), pagesOf(i)) << i;
        }
        counter.stop();
    }
}

TEST(OrderedCounterTest, AskedOutOfOrderCountsOnFromThere) {
    engine::OrderedCounter counter(options(CountMode::Deep));
    counter.start(std::make_unique<NamedFiles>());
    for (std::size_t i = 0; i < 10; ++i) ASSERT_EQ(counter.count(i).pages(), pagesOf(i));
    for (std::size_t i = 1500; i < 1510; ++i) ASSERT_EQ(counter.count(i).pages(), pagesOf(i));
    EXPECT_EQ(counter.count(3).pages(), pagesOf(3));
    EXPECT_FALSE(counter.count(kFiles).ok()) << "past the walk's end";
}

}  // namespace
