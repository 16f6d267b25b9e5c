// The walk counter over real files: each file counted once when the loads follow the walk, and
// what every load gets is what counting the file at its load gives; a slow walk is read ahead; a
// file swapped between a worker's look-up and its open, and open files running short, never
// give a load a wrong count or a false failure.
#include "engine/walk_counter.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "engine/listing_walk_files.h"
#include "support/qstring_printer.h"
#include "support/tiff_writer.h"
#include "system/dir_enumeration.h"
#include "system/folder.h"
#include "system/folder_listing.h"
#include "system/regular_file.h"

namespace {

using namespace std::chrono_literals;
using engine::CountMode;

// Later than any file written here has settled by: no test waits for it.
std::int64_t longAfterNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               (std::chrono::system_clock::now() + 10s).time_since_epoch())
        .count();
}

// A folder of files "f1000.tif" ..., each of (its number % 4) + 1 pages, the walk over it, and
// how often each file was counted.
class WalkCounterTest : public ::testing::Test {
protected:
    static constexpr int kFiles = 400;

    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        QByteArray models[4];
        for (int pages = 1; pages <= 4; ++pages)
            models[pages - 1] = testing_support::tiffBytes(pages);
        for (int i = 0; i < kFiles; ++i) testing_support::writeBytes(path(i), models[i % 4]);
    }
    static void TearDownTestSuite() { delete dir_; }

    static QString name(int i) { return QStringLiteral("f%1.tif").arg(1000 + i); }
    static QString path(int i) { return dir_->filePath(name(i)); }

    // Options that count through the component, noting each count, with files settled at once.
    engine::WalkCounterOptions options(std::optional<CountMode> mode) {
        engine::WalkCounterOptions options;
        options.fixedMode = mode;
        options.systemNs = longAfterNow;
        options.count = [this](const engine::WalkFile& file) {
            {
                const std::lock_guard lock(mutex_);
                ++counted_[QString::fromLatin1(file.name)];
            }
            return engine::CountedFile{
                imaging::countPagesIn(*file.folder, file.name), longAfterNow(), {}};
        };
        return options;
    }

    // Starts a walk of the folder in counter.
    void startWalk(engine::WalkCounter& counter) {
        walk_.dir(dir_->path() + QStringLiteral("/*.tif"), platform::kNormalFiles);
        counter.start(std::make_unique<engine::ListingWalkFiles>(walk_.listing()));
    }

    int timesCounted(int i) {
        const std::lock_guard lock(mutex_);
        return counted_[name(i)];
    }

    static QTemporaryDir* dir_;
    platform::DirEnumeration walk_;
    std::mutex mutex_;
    std::map<QString, int> counted_;
};

QTemporaryDir* WalkCounterTest::dir_ = nullptr;

TEST_F(WalkCounterTest, EachFileIsCountedOnceWhenTheLoadsFollowTheWalk) {
    for (const CountMode mode : {CountMode::InPlace, CountMode::Deep, CountMode::Spread}) {
        counted_.clear();
        engine::WalkCounter counter(options(mode));
        startWalk(counter);
        for (int i = 0; i < kFiles; ++i) {
            const imaging::PageCount count = counter.count(std::size_t(i));
            ASSERT_TRUE(count.ok()) << count.failure()->toStdString();
            ASSERT_EQ(count.pages(), i % 4 + 1) << name(i).toStdString();
        }
        counter.stop();
        for (int i = 0; i < kFiles; ++i)
            EXPECT_EQ(timesCounted(i), 1)
                << name(i).toStdString() << " mode " << static_cast<int>(mode);
    }
}

TEST_F(WalkCounterTest, TheWindowsLoadsByNameAreTheWalksOwn) {
    engine::WalkCounter counter(options(CountMode::Deep));
    startWalk(counter);
    const auto folder = walk_.walkFolder(dir_->path());
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(counter.count({folder, name(i).toLatin1()}).pages(), i % 4 + 1);
    EXPECT_GT(counter.readUpTo(), 100u) << "the walk was read ahead of the loads";
    // A file that is not the walk's next is counted at its load.
    EXPECT_EQ(counter.count({folder, name(7).toLatin1()}).pages(), 4);
    counter.stop();
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(timesCounted(i), i == 7 ? 2 : 1) << name(i).toStdString();
}

TEST_F(WalkCounterTest, ASlowWalkIsReadAheadOfItsLoads) {
    // On a share from the first load: its next 64 files are handed to 16 workers at once. The
    // counter asks the walk's open folder.
    engine::WalkCounterOptions shared = options(std::nullopt);
    const platform::Folder* asked = nullptr;
    shared.onNetworkOrFuse = [&asked](const platform::Folder& folder) {
        asked = &folder;
        return true;
    };
    engine::WalkCounter onShare(shared);
    startWalk(onShare);
    EXPECT_EQ(onShare.count(std::size_t{0}).pages(), 1);
    EXPECT_EQ(onShare.mode(), CountMode::Deep);
    EXPECT_EQ(onShare.readUpTo(), 1u + 64u);
    EXPECT_EQ(asked, walk_.listing()->folder().get());
    onShare.stop();

    // On a local disk once a load waits on it: here the first, which waits 2 ms.
    engine::WalkCounterOptions slowFirst = options(std::nullopt);
    slowFirst.count = [inner = slowFirst.count](const engine::WalkFile& file) {
        if (file.name == name(0).toLatin1()) std::this_thread::sleep_for(10ms);
        return inner(file);
    };
    engine::WalkCounter local(slowFirst);
    startWalk(local);
    local.count(std::size_t{0});
    EXPECT_EQ(local.readUpTo(), 0u) << "nothing read ahead before a load proved slow";
    EXPECT_EQ(local.mode(), CountMode::Deep);
    local.count(std::size_t{1});
    EXPECT_EQ(local.readUpTo(), 2u + 128u);
}

TEST_F(WalkCounterTest, AFileSwappedBetweenAWorkersLookUpAndOpenIsCountedAsItIsAtItsLoad) {
    // "x.tif" is a link to a 1-page file padded to the size of a 3-page one. Just after a worker
    // looked it up, and before it opened it, the link is turned to the 3-page file; once counted,
    // back again. The load must see the 1-page file.
    QTemporaryDir scratch;
    const QString one = scratch.filePath(QStringLiteral("one"));
    const QString three = scratch.filePath(QStringLiteral("three"));
    testing_support::writeTiff(three, 3);
    testing_support::writeTiff(one, 1);
    QFile padded(one);
    ASSERT_TRUE(padded.resize(QFile(three).size()));
    const QString link = scratch.filePath(QStringLiteral("x.tif"));
    const QString next = scratch.filePath(QStringLiteral("y.tif"));
    const auto pointLinkAt = [&](const QString& target) {
        ::unlink(QFile::encodeName(next).constData());
        ASSERT_EQ(
            ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(next).constData()),
            0);
        ASSERT_EQ(
            std::rename(QFile::encodeName(next).constData(), QFile::encodeName(link).constData()),
            0);
    };
    pointLinkAt(one);
    testing_support::writeTiff(scratch.filePath(QStringLiteral("a.tif")), 2);

    // The component's own count, with an opener that swaps the link between its two steps.
    std::atomic<bool> swapped{false};
    std::atomic<bool> countedAhead{false};
    engine::WalkCounterOptions counting;
    counting.fixedMode = CountMode::Deep;
    counting.systemNs = longAfterNow;
    counting.opener = [&](platform::RegularFile& file, const platform::Folder& folder,
                          const QByteArray& name) -> std::optional<QString> {
        if (auto reason = file.lookUpToOpen(folder, name)) return reason;
        const bool first = name == "x.tif" && !swapped.exchange(true);
        if (first) pointLinkAt(three);
        std::optional<QString> opened = file.openLookedUp(folder, name);
        if (first) countedAhead = true;
        return opened;
    };
    engine::WalkCounter counter(counting);
    platform::DirEnumeration walk;
    walk.dir(scratch.path() + QStringLiteral("/*.tif"), platform::kNormalFiles);
    counter.start(std::make_unique<engine::ListingWalkFiles>(walk.listing()));
    EXPECT_EQ(counter.count(std::size_t{0}).pages(), 2);  // a.tif; x.tif is counted ahead
    for (int i = 0; i < 2000 && !countedAhead; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(countedAhead && swapped) << "the worker counted x.tif through the swap";
    pointLinkAt(one);
    EXPECT_EQ(counter.count(std::size_t{1}).pages(), 1);
    counter.stop();
}

// The process may open only a few more files than it has open, and each count ahead keeps its
// file open a while, as on a share: the workers are fewer, and no good file fails.
TEST_F(WalkCounterTest, OpenFilesRunningShortFailNoGoodFile) {
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    engine::WalkCounterOptions counting = options(CountMode::Deep);
    const std::thread::id loading = std::this_thread::get_id();
    counting.count = [inner = counting.count, loading](const engine::WalkFile& file) {
        if (std::this_thread::get_id() == loading) return inner(file);
        const int held =
            ::openat(file.folder->descriptor(), file.name.constData(), O_RDONLY | O_CLOEXEC);
        std::this_thread::sleep_for(1ms);
        engine::CountedFile counted = inner(file);
        if (held >= 0) ::close(held);
        return counted;
    };
    engine::WalkCounter counter(counting);
    startWalk(counter);  // the walk's folder is open from here on
    // Every descriptor below the highest one open taken, and room for 9 more.
    int highest = 0;
    for (int fd = 0; fd < 4096; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) highest = fd;
    }
    std::vector<int> holes;
    for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0 && fd < highest;
         fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC))
        holes.push_back(fd);
    struct rlimit tight = before;
    tight.rlim_cur = rlim_t(highest) + 1 + 9;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    startWalk(counter);
    for (int i = 0; i < kFiles; ++i) {
        const imaging::PageCount count = counter.count(std::size_t(i));
        ASSERT_TRUE(count.ok()) << name(i).toStdString() << ": " << count.failure()->toStdString();
        // Of the 9 files left to open, 8 stay for the program itself.
        ASSERT_LE(counter.workers(), 1u) << "at load " << i;
    }
    counter.stop();
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
    for (const int fd : holes) ::close(fd);
}

// A load that the system refuses for want of descriptors (the process's or the system's) while
// 8 workers hold theirs is counted again once they are gone, with 4 workers from then on.
TEST_F(WalkCounterTest, ALoadRefusedForWantOfDescriptorsIsCountedAgainWithFewerWorkers) {
    for (const int refusal : {EMFILE, ENFILE}) {
        engine::WalkCounterOptions counting = options(CountMode::Deep);
        counting.maxCounts = 9;
        std::atomic<int> refused{0};
        const std::thread::id loading = std::this_thread::get_id();
        counting.count = [inner = counting.count, &refused, loading,
                          refusal](const engine::WalkFile& file) {
            if (std::this_thread::get_id() == loading && file.name == name(0).toLatin1() &&
                refused++ == 0) {
                return engine::CountedFile{
                    imaging::PageCount::failed(QString::fromLatin1(strerror(refusal)), {}, refusal),
                    0,
                    {}};
            }
            return inner(file);
        };
        engine::WalkCounter counter(counting);
        startWalk(counter);
        EXPECT_EQ(counter.count(std::size_t{0}).pages(), 1);
        EXPECT_EQ(refused, 2) << "errno " << refusal;
        for (int i = 1; i < 50; ++i) EXPECT_EQ(counter.count(std::size_t(i)).pages(), i % 4 + 1);
        EXPECT_EQ(counter.workers(), 4u) << "errno " << refusal;
        counter.stop();
    }
}

}  // namespace
