// What the count and the checks share of reading a file through libtiff's client interface:
// holders that free what libtiff allocated, and the procedures of a file that is only read.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <memory>

#include <QString>

#include <tiffio.h>

namespace imaging {

struct OpenOptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};
using OpenOptions = std::unique_ptr<TIFFOpenOptions, OpenOptionsFree>;

struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using Tiff = std::unique_ptr<TIFF, TiffClose>;

// Options for one open: libtiff's errors and warnings go to the given handlers with user, never
// to its global ones (stderr), and no single allocation of libtiff's exceeds maxAllocation.
// Null when they cannot be allocated.
OpenOptions openOptions(TIFFErrorHandlerExtR onError, TIFFErrorHandlerExtR onWarning, void* user,
                        tmsize_t maxAllocation);

// The text of a message of libtiff's, formatted; "not enough memory" when it tells of an
// allocation that failed (errno, as the handler found it, ENOMEM: "Out of memory (TIFF
// structure)", "No space for LZW code table", "Insertion in tif_map_dir_offset_to_number
// failed"), or when there is no memory
// to make the text. Never throws, for it runs inside libtiff.
QString libtiffMessage(const char* format, va_list arguments, int errorOnEntry);

// Nothing is ever written.
tmsize_t writeNothing(thandle_t, void*, tmsize_t);
// The FileSource closes itself.
int closeNothing(thandle_t);
// Never mapped: a file that shrinks under a mapping kills the whole process with SIGBUS.
int mapNothing(thandle_t, void**, toff_t*);
void unmapNothing(thandle_t, void*, toff_t);

// The position a seek of libtiff's leads to from position, in a file of size bytes; another
// whence leaves it where it is.
std::uint64_t positionAfterSeek(std::uint64_t position, std::uint64_t size, toff_t offset,
                                int whence);

}  // namespace imaging
