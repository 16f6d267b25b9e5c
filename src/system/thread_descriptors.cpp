#include "system/thread_descriptors.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <mutex>
#include <vector>

#include "system/descriptor_wait.h"
#include "system/folder.h"

namespace platform {

namespace {

int pidfdOpen(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

int pidfdGetfd(int pidfd, int descriptor) {
    return static_cast<int>(::syscall(SYS_pidfd_getfd, pidfd, descriptor, 0));
}

int closeRange(unsigned first, unsigned last) {
    return static_cast<int>(::syscall(SYS_close_range, first, last, 0));
}

// What the calling thread holds in a table of its own: the process, to take descriptors from,
// and the last folder taken over.
struct OwnTable {
    int process = -1;      // a pidfd of this process, in this thread's table
    int processError = 0;  // why there is none
    std::uint64_t folderSerial = 0;
    std::shared_ptr<const Folder> folder;  // in this thread's table; closed here at the end

    ~OwnTable() {
        folder.reset();
        if (process >= 0) ::close(process);
    }
};

// Freed with the thread, in the thread: its descriptors are in its own table.
thread_local std::unique_ptr<OwnTable> ownTable;

// Whether the kernel gives a thread what a table of its own needs, asked once for the process in
// the process's table: the process's pidfd, a descriptor taken over through it, close_range (on
// an empty range).
bool kernelGivesOwnTables() {
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer takes a descriptor number for one file of the whole process, and two
    // workers' files of one number for a race: under it, the workers keep the process's table.
    return false;
#else
    static const bool gives = [] {
        const int process = pidfdOpen(::getpid());
        if (process < 0) return false;
        const int copy = pidfdGetfd(process, process);
        const bool taken = copy >= 0;
        if (taken) ::close(copy);
        ::close(process);
        return taken && closeRange(UINT_MAX, UINT_MAX) == 0;
    }();
    return gives;
#endif
}

std::mutex leftMutex;
std::vector<int> left;  // under leftMutex
std::atomic<bool> anyLeft{false};

}  // namespace

bool useOwnDescriptorTable() {
    if (ownTable) return true;
    if (!kernelGivesOwnTables()) return false;
    if (::unshare(CLONE_FILES) != 0) return false;
    // The copy of the process's table holds everything the process had open, pipes and files
    // being written among them: dropped, so that none stays open for as long as this thread.
    // Standard input, output and error stay, where a library may write.
    closeRange(3, UINT_MAX);
    ownTable = std::make_unique<OwnTable>();
    ownTable->process = pidfdOpen(::getpid());
    if (ownTable->process < 0) ownTable->processError = errno;
    return true;
}

bool hasOwnDescriptorTable() {
    return ownTable != nullptr;
}

const std::shared_ptr<const Folder>& folderHere(const std::shared_ptr<const Folder>& folder,
                                                int& error) {
    static const std::shared_ptr<const Folder> none;
    OwnTable* table = ownTable.get();
    if (!table || !folder) return folder;
    if (table->folder && table->folderSerial == folder->serial()) return table->folder;
    table->folder.reset();
    table->folderSerial = 0;
    if (table->process < 0) {
        error = table->processError;
        return none;
    }
    const int copy = pidfdGetfd(table->process, folder->descriptor());
    if (copy < 0) {
        error = errno;
        return none;
    }
    table->folder = std::make_shared<const Folder>(Folder::inThreadTable(copy));
    table->folderSerial = folder->serial();
    return table->folder;
}

void closeInProcessTable(int descriptor) {
    if (!ownTable) {
        ::close(descriptor);
        descriptorReleased();
        closeLeftInProcessTable();
        return;
    }
    const std::lock_guard lock(leftMutex);
    left.push_back(descriptor);
    anyLeft.store(true, std::memory_order_release);
}

void closeLeftInProcessTable() {
    if (ownTable || !anyLeft.load(std::memory_order_acquire)) return;
    std::vector<int> closing;
    {
        const std::lock_guard lock(leftMutex);
        closing.swap(left);
        anyLeft.store(false, std::memory_order_relaxed);
    }
    for (const int descriptor : closing) {
        ::close(descriptor);
        descriptorReleased();
    }
}

}  // namespace platform
