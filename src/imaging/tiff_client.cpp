/*
 * Prepares libtiff's per-open options and supplies the stub callbacks and seek arithmetic for a
 * client that only reads.
 */
#include "imaging/tiff_client.h"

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
