#include "imaging/tiff_client.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "system/error.h"

#include <cstdio>

namespace imaging {

OpenOptions openOptions(TIFFErrorHandlerExtR onError, TIFFErrorHandlerExtR onWarning, void* user,
                        tmsize_t maxAllocation) {
    OpenOptions options(TIFFOpenOptionsAlloc());
    // Returns the empty holder before the setters below can be handed null.
    if (!options) return options;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), onError, user);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), onWarning, user);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), maxAllocation);
    return options;
}

QString libtiffMessage(const char* format, va_list arguments, int errorOnEntry) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    // What failed is an allocation when the system said so and the message tells of memory,
    // of no space for a buffer or of the directory map's insertion, which fails for nothing else; a
    // bound of libtiff's own
    // ("beyond the ... byte limit") allocates nothing and sets no ENOMEM.
    if (errorOnEntry == ENOMEM && (strcasestr(text, "memory") || strcasestr(text, "no space for") ||
                                   std::strstr(text, "Insertion in tif_map_dir")))
        return platform::notEnoughMemory();
    try {
        return QString::fromLocal8Bit(text);
    } catch (const std::bad_alloc&) {
        return platform::notEnoughMemory();
    }
}

tmsize_t writeNothing(thandle_t, void*, tmsize_t) {
    return 0;
}

int closeNothing(thandle_t) {
    return 0;
}

int mapNothing(thandle_t, void**, toff_t*) {
    // 0 tells libtiff there is no mapping, so it uses the read and seek callbacks.
    return 0;
}

void unmapNothing(thandle_t, void*, toff_t) {}

std::uint64_t positionAfterSeek(std::uint64_t position, std::uint64_t size, toff_t offset,
                                int whence) {
    switch (whence) {
        case SEEK_SET:
            return offset;
        case SEEK_CUR:
            // toff_t is unsigned: a backward seek of 10 from 100 arrives wrapped, and the sum
            // wraps back to 90.
            return position + offset;
        case SEEK_END:
            return size + offset;
        default:
            return position;
    }
}

}  // namespace imaging
