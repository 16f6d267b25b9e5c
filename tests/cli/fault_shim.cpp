// Preloaded into orvinta-count (LD_PRELOAD): faults a share or a signal brings, at chosen names.
// FAULT_OPEN_EINTR=NAME: the first open of a file named NAME (a bare name, in any folder) is
// interrupted (EINTR), as a signal interrupts an open on a share. FAULT_STAT_EIO=NAME: every look
// at the target of the entry NAME (fstatat, links followed) fails with EIO, as a share that
// fails. FAULT_READDIR_EINTR=1: the first reading of each folder is interrupted. Every other call
// is the system's own.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace {

// Whether path's last name is the one that the variable names.
bool named(const char* variable, const char* path) {
    const char* name = std::getenv(variable);
    if (!name || !path) return false;
    const char* slash = std::strrchr(path, '/');
    return std::strcmp(slash ? slash + 1 : path, name) == 0;
}

std::atomic<bool> openInterrupted{false};

bool interruptsOpen(const char* path) {
    return named("FAULT_OPEN_EINTR", path) && !openInterrupted.exchange(true);
}

}  // namespace

extern "C" int openat(int folder, const char* path, int flags, ...) {
    using OpenAt = int (*)(int, const char*, int, ...);
    static const auto real = reinterpret_cast<OpenAt>(::dlsym(RTLD_NEXT, "openat"));
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    if (interruptsOpen(path)) {
        errno = EINTR;
        return -1;
    }
    return real(folder, path, flags, mode);
}

extern "C" int fstatat(int folder, const char* path, struct stat* status, int flags) {
    using FstatAt = int (*)(int, const char*, struct stat*, int);
    static const auto real = reinterpret_cast<FstatAt>(::dlsym(RTLD_NEXT, "fstatat"));
    if (!(flags & AT_SYMLINK_NOFOLLOW) && named("FAULT_STAT_EIO", path)) {
        errno = EIO;
        return -1;
    }
    return real(folder, path, status, flags);
}

extern "C" dirent* readdir(DIR* folder) {
    using ReadDir = dirent* (*)(DIR*);
    static const auto real = reinterpret_cast<ReadDir>(::dlsym(RTLD_NEXT, "readdir"));
    if (std::getenv("FAULT_READDIR_EINTR")) {
        // The folders read so far, by their handle: each is interrupted once, at its first entry.
        static std::mutex mutex;
        static std::set<DIR*> seen;
        const std::lock_guard lock(mutex);
        if (seen.insert(folder).second) {
            errno = EINTR;
            return nullptr;
        }
    }
    return real(folder);
}
