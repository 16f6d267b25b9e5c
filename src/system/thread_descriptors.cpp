#include "system/thread_descriptors.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <mutex>
#include <new>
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

// Freed with the thread, in the thread: its descriptors are in its own table. A key of the
// thread's own, not a thread_local with a destructor, whose registration at a thread's first
// use ends the process when no memory is left for it.
void freeTable(void* table) {
    delete static_cast<OwnTable*>(table);
}

pthread_key_t tableKey() {
    static const pthread_key_t key = [] {
        pthread_key_t made{};
        ::pthread_key_create(&made, freeTable);
        return made;
    }();
    return key;
}

OwnTable* ownTable() {
    return static_cast<OwnTable*>(::pthread_getspecific(tableKey()));
}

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
    if (ownTable()) return true;
    if (!kernelGivesOwnTables()) return false;
    // Made before the table changes: without memory for it, the thread keeps the process's.
    auto* table = new (std::nothrow) OwnTable;
    if (!table) return false;
    if (::unshare(CLONE_FILES) != 0 || ::pthread_setspecific(tableKey(), table) != 0) {
        delete table;
        return false;
    }
    // The copy of the process's table holds everything the process had open, pipes and files
    // being written among them: dropped, so that none stays open for as long as this thread.
    // Standard input, output and error stay, where a library may write.
    closeRange(3, UINT_MAX);
    table->process = pidfdOpen(::getpid());
    if (table->process < 0) table->processError = errno;
    return true;
}

bool hasOwnDescriptorTable() {
    return ownTable() != nullptr;
}

const std::shared_ptr<const Folder>& folderHere(const std::shared_ptr<const Folder>& folder,
                                                int& error) {
    static const std::shared_ptr<const Folder> none;
    OwnTable* table = ownTable();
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
    if (!ownTable()) {
        ::close(descriptor);
        descriptorReleased();
        closeLeftInProcessTable();
        return;
    }
    const std::lock_guard lock(leftMutex);
    try {
        left.push_back(descriptor);
    } catch (const std::bad_alloc&) {
        return;  // without memory to note it, it stays open: one descriptor, not an abort
    }
    anyLeft.store(true, std::memory_order_release);
}

void closeLeftInProcessTable() {
    if (ownTable() || !anyLeft.load(std::memory_order_acquire)) return;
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
