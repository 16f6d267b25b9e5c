#include "system/process_limits.h"

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>

#include <cerrno>
#include <limits>
#include <thread>

namespace platform {

std::size_t usableCores() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&set));
#endif
    const unsigned int cores = std::thread::hardware_concurrency();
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
        if (entry->d_name[0] != '.') ++inUse;
    }
    ::closedir(open);
    if (inUse > 0) --inUse;
    const auto allowed = static_cast<std::size_t>(limit.rlim_cur);
    return allowed > inUse ? allowed - inUse : 0;
}

bool isOutOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE;
}

}  // namespace platform
