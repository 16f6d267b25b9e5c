/*
 * Reads the process's limits and its affinity afresh at each call, and keeps no state of its own.
 * An unlimited or unreadable limit counts as no obstacle: the descriptor count becomes the largest
 * number, the address limit sets no bound. unmetStartNeeds tries descriptors, then address space,
 * then threads, and stops at the first that falls short. fitThreadsToAddressLimit changes defaults
 * of the whole process, so it has to run before unmetStartNeeds for the trial threads to get the
 * stacks that the program's own will have.
 */
#include "system/process_limits.h"

#include <dirent.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <thread>
#include <vector>

#include "system/error.h"

namespace platform {

std::size_t usableCores() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&set));
#endif
    const unsigned int cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when it cannot tell.
    return cores > 0 ? cores : 1;
}

std::size_t descriptorsLeft() {
    constexpr std::size_t kUnknown = std::numeric_limits<std::size_t>::max();
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnknown;
    DIR* open = ::opendir("/proc/self/fd");
    if (!open) return kUnknown;
    std::size_t inUse = 0;  // the listing's own descriptor among them, closed again below
    while (const dirent* entry = ::readdir(open)) {
        // Skips "." and ".."; the other entries are descriptor numbers.
        if (entry->d_name[0] != '.') ++inUse;
    }
    ::closedir(open);
    // With a limit of 1024 and descriptors 0, 1 and 2 open, the listing shows 4 entries; less its
    // own that is 3, which leaves 1021.
    if (inUse > 0) --inUse;
    const auto allowed = static_cast<std::size_t>(limit.rlim_cur);
    // The limit can be lowered below what is already open; the unsigned difference would then wrap
    // to a huge number.
    return allowed > inUse ? allowed - inUse : 0;
}

bool isOutOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE;
}

std::optional<std::size_t> countsTheAddressLimitAllows() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    constexpr rlim_t kPerCount = rlim_t{16} << 20;
    // A limit of 100 MiB gives 6; one of 10 MiB divides to 0 and is raised to 1.
    return std::max<std::size_t>(1, static_cast<std::size_t>(limit.rlim_cur / kPerCount));
}

void fitThreadsToAddressLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
    constexpr std::size_t kStack = std::size_t{1} << 20;
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) == 0) {
        // The new default reaches threads created without attributes of their own; if a step
        // fails, the old stack size stays.
        if (::pthread_attr_setstacksize(&attributes, kStack) == 0)
            ::pthread_setattr_default_np(&attributes);
        ::pthread_attr_destroy(&attributes);
    }
    ::mallopt(M_ARENA_MAX, 2);
    // Large buffers (a page's strip) always from the system and back to it when freed, never
    // kept in a heap that a later, larger one cannot grow.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

std::optional<QString> unmetStartNeeds(const StartNeeds& needs) {
    const std::size_t left = descriptorsLeft();
    if (left < needs.descriptors) {
        struct rlimit limit {};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        return QStringLiteral(
                   "only %1 more files may be open (the limit of open files, ulimit -n, "
                   "is %2), and it needs %3")
            .arg(left)
            .arg(static_cast<qulonglong>(limit.rlim_cur))
            .arg(needs.descriptors);
    }
    if (needs.memoryBytes > 0) {
        // Address space is what a limit (ulimit -v) refuses first: reserved, never touched.
        void* room = ::mmap(nullptr, needs.memoryBytes, PROT_NONE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (room == MAP_FAILED) {
            // Saved at once, since the calls below may overwrite errno.
            const int failure = errno;
            struct rlimit limit {};
            QString underLimit;
            if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
                underLimit = QStringLiteral(" (the limit of its memory, ulimit -v, is %1 MiB)")
                                 .arg(static_cast<qulonglong>(limit.rlim_cur >> 20));
            }
            // Without a limit, underLimit is empty and %2 leaves no trace in the sentence.
            return QStringLiteral("%1 MiB more memory cannot be had%2: %3")
                .arg(needs.memoryBytes >> 20)
                .arg(underLimit, systemReason(failure));
        }
        ::munmap(room, needs.memoryBytes);
    }
    // Threads with the default stack, all at once, as the program will have them.
    std::vector<pthread_t> started;
    int refused = 0;
    while (started.size() < needs.threads) {
        pthread_t thread{};
        // A joinable thread that has ended keeps its stack until it is joined, so the stacks add
        // up although each body returns immediately. The error is the return value, not errno.
        refused = ::pthread_create(
            &thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr);
        if (refused != 0) break;
        started.push_back(thread);
    }
    // Joined after a refusal too, so that the stacks already taken are released.
    for (const pthread_t thread : started) ::pthread_join(thread, nullptr);
    if (refused != 0) {
        return QStringLiteral("cannot start the %1 threads it needs: %2")
            .arg(needs.threads)
            .arg(systemReason(refused));
    }
    return std::nullopt;
}

}  // namespace platform
