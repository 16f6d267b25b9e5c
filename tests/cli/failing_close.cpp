// Preloaded into orvinta-count (LD_PRELOAD): a close(2) of the file that FAILING_CLOSE_PATH
// names, or of the one written beside it (".NAME.NUMBER" in its folder), closes it and then fails
// with EDQUOT, as a file system that writes back late (NFS) tells
// of a full quota only when the file is closed. Every other close is the system's own.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Close = int (*)(int);

bool namesTheFailingFile(int descriptor) {
    const char* failing = std::getenv("FAILING_CLOSE_PATH");
    if (!failing) return false;
    char entry[64];
    std::snprintf(entry, sizeof entry, "/proc/self/fd/%d", descriptor);
    char path[PATH_MAX];
    const ssize_t length = ::readlink(entry, path, sizeof path - 1);
    if (length <= 0) return false;
    path[length] = '\0';
    if (std::strcmp(path, failing) == 0) return true;
    const char* slash = std::strrchr(failing, '/');
    if (!slash) return false;
    const auto folder = static_cast<std::size_t>(slash - failing + 1);
    char beside[PATH_MAX];
    std::snprintf(beside, sizeof beside, "%.*s.%s.", static_cast<int>(folder), failing, slash + 1);
    return std::strncmp(path, beside, std::strlen(beside)) == 0;
}

}  // namespace

extern "C" int close(int descriptor) {
    static const auto real = reinterpret_cast<Close>(::dlsym(RTLD_NEXT, "close"));
    const bool fails = namesTheFailingFile(descriptor);
    const int closed = real(descriptor);
    if (!fails || closed != 0) return closed;
    errno = EDQUOT;
    return -1;
}
