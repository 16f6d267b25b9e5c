// Workers that open and close their files in descriptor tables of their own: every file's count
// as in place, a link among the files too, no descriptor left behind in the process's table, and
// a folder whose last holder is such a worker closed in the process's table, not in the worker's.
// Run once more with the kernel refusing a step of it (ORVINTA_TEST_REFUSE=unshare or
// pidfd_getfd, a seccomp filter set before any thread starts): the workers then count in the
// process's table, as before, and nothing else changes.
#include <dirent.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "engine/listing_walk_files.h"
#include "engine/ordered_counter.h"
#include "engine/walk_counter.h"
#include "support/tiff_writer.h"
#include "system/dir_enumeration.h"
#include "system/folder.h"
#include "system/folder_listing.h"
#include "system/own_descriptors.h"
#include "system/regular_file.h"
#include "system/thread_descriptors.h"

namespace {

using engine::CountMode;

// ThreadSanitizer's own descriptors are the process's: the workers keep the process's table.
#if defined(__SANITIZE_THREAD__)
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif

// The call that the kernel refuses in this run, none when it refuses nothing.
const char* refusedCall() {
    const char* refused = std::getenv("ORVINTA_TEST_REFUSE");
    return refused && *refused ? refused : nullptr;
}

// Makes the kernel refuse the call named, as a kernel without it (ENOSYS) or a container's
// filter (EPERM) would; for this thread and every thread it starts.
bool refuse(const char* call) {
    unsigned number = 0;
    unsigned error = 0;
    if (std::strcmp(call, "unshare") == 0) {
        number = SYS_unshare;
        error = EPERM;
    } else if (std::strcmp(call, "pidfd_getfd") == 0) {
        number = SYS_pidfd_getfd;
        error = ENOSYS;
    } else {
        return false;
    }
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, number, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (error & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Set before main, before the test starts any thread.
const bool refusing = [] {
    const char* call = refusedCall();
    if (call && !refuse(call)) std::abort();
    return call != nullptr;
}();

// The process's open descriptors, the folder of them that the process keeps among them.
int openDescriptors() {
    platform::ownDescriptorFolder();
    int count = 0;
    DIR* listing = ::opendir("/proc/self/fd");
    if (!listing) return -1;
    while (const dirent* entry = ::readdir(listing)) count += entry->d_name[0] != '.';
    ::closedir(listing);
    return count - 1;  // the listing's own
}

std::int32_t pagesOf(int i) {
    return i % 4 + 1;
}

class WorkerTablesTest : public ::testing::Test {
protected:
    static constexpr int kFiles = 600;

    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        QByteArray models[4];
        for (int pages = 1; pages <= 4; ++pages)
            models[pages - 1] = testing_support::tiffBytes(pages);
        for (int i = 0; i < kFiles; ++i) {
            testing_support::writeBytes(dir_->filePath(QStringLiteral("f%1.tif").arg(1000 + i)),
                                        models[pagesOf(i) - 1]);
        }
        // Sorted after every file: a link to the first, opened through its hold in a worker.
        ASSERT_EQ(::symlink("f1000.tif", QFile::encodeName(dir_->filePath("link.tif")).constData()),
                  0);
    }
    static void TearDownTestSuite() { delete dir_; }

    static std::int32_t expectedPages(std::size_t index) {
        return index < kFiles ? pagesOf(static_cast<int>(index)) : pagesOf(0);
    }

    // Counts through the component, noting whether a worker counted in a table of its own.
    engine::WalkCounterOptions options(CountMode mode) {
        engine::WalkCounterOptions options;
        options.fixedMode = mode;
        options.maxCounts = 5;
        options.systemNs = [] { return std::int64_t{1} << 62; };  // every file settled
        options.count = [this, owner = std::this_thread::get_id()](const engine::WalkFile& file) {
            if (std::this_thread::get_id() != owner) {
                ++inWorkers_;
                if (platform::hasOwnDescriptorTable()) ++inOwnTables_;
            } else {
                // Left to itself, the loading thread may count every file before a worker
                // begins one.
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            return engine::CountedFile{imaging::countPagesIn(*file.folder, file.name), 0, {}};
        };
        return options;
    }

    std::shared_ptr<const platform::FolderListing> listing() {
        platform::DirEnumeration walk;
        walk.dir(dir_->path() + QStringLiteral("/*.tif"), platform::kNormalFiles);
        return walk.listing();
    }

    void expectTablesAsTheKernelGives() {
        EXPECT_GT(inWorkers_.load(), 0) << "no worker counted";
        if (refusing || kUnderThreadSanitizer) {
            EXPECT_EQ(inOwnTables_.load(), 0);
        } else {
            EXPECT_EQ(inOwnTables_.load(), inWorkers_.load());
        }
    }

    static QTemporaryDir* dir_;
    std::atomic<int> inWorkers_{0};
    std::atomic<int> inOwnTables_{0};
};

QTemporaryDir* WorkerTablesTest::dir_ = nullptr;

TEST_F(WorkerTablesTest, TheCounterInOrderCountsEveryFileAndLeavesNoDescriptor) {
    const int before = openDescriptors();
    {
        engine::OrderedCounter counter(options(CountMode::Spread));
        std::shared_ptr<const platform::FolderListing> files = listing();
        ASSERT_EQ(files->size(), std::size_t{kFiles + 1});
        counter.start(std::make_unique<engine::ListingWalkFiles>(files));
        for (std::size_t i = 0; i <= kFiles; ++i) {
            const imaging::PageCount count = counter.count(i);
            ASSERT_TRUE(count.ok())
                << i << ": " << count.failure().value_or(QString()).toStdString();
            ASSERT_EQ(count.pages(), expectedPages(i)) << i;
        }
        counter.stop();
    }
    expectTablesAsTheKernelGives();
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(WorkerTablesTest, TheWindowsCountAheadCountsEveryFileAndLeavesNoDescriptor) {
    const int before = openDescriptors();
    {
        engine::WalkCounter counter(options(CountMode::Deep));
        counter.start(std::make_unique<engine::ListingWalkFiles>(listing()));
        for (std::size_t i = 0; i <= kFiles; ++i) {
            ASSERT_EQ(counter.count(i).pages(), expectedPages(i)) << i;
        }
        counter.stop();
    }
    expectTablesAsTheKernelGives();
    EXPECT_EQ(openDescriptors(), before);
}

// A worker that holds a folder last closes it in the process's table, once a thread of that table
// closes or opens a folder: closed in the worker's own table, the number would name another file
// there, or none, and the folder would stay open.
TEST_F(WorkerTablesTest, AFolderLastHeldByAWorkerIsClosedInTheProcesssTable) {
    const int before = openDescriptors();
    auto folder = std::make_shared<platform::Folder>();
    ASSERT_EQ(folder->open(QFile::encodeName(dir_->path())), 0);
    bool own = false;
    bool opened = false;
    std::thread worker([&, held = std::shared_ptr<const platform::Folder>(folder)]() mutable {
        own = platform::useOwnDescriptorTable();
        int error = 0;
        const std::shared_ptr<const platform::Folder>& here = platform::folderHere(held, error);
        platform::RegularFile file;
        opened = here && !file.open(*here, "f1000.tif") && file.identity().size > 0;
        held.reset();  // the last holder by now
    });
    folder.reset();
    worker.join();
    EXPECT_EQ(own, !refusing && !kUnderThreadSanitizer);
    EXPECT_TRUE(opened);
    platform::Folder other;
    ASSERT_EQ(other.open(QFile::encodeName(dir_->path())), 0);
    EXPECT_EQ(openDescriptors(), before + 1) << "the worker's folder is still open";
}

}  // namespace
