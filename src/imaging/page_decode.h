// Decodes every strip or tile of every page of a TIFF file with libtiff, to find damaged
// compressed data that the directories cannot show.
#pragma once

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QString>

#include "imaging/check.h"

namespace imaging {

class FileSource;

// Decodes each strip or tile of the first `pages` pages of the main chain of file (opened, its
// header and chain already checked; name is for libtiff's messages) into one buffer reused for
// the whole file. Returns why a page cannot be decoded: libtiff's own message with the page and
// the strip or tile (numbered from 1), that this build of libtiff has no codec for the page's
// compression, or that the page is beyond a bound. Memory stays bounded whatever the file
// claims: the buffer holds at most 64 MiB (a larger strip, or one there is no memory for, is
// decoded row by row when compressed, read 4 MiB at a time when not; a larger tile or JBIG strip
// is refused), a strip or tile with more than 256 MiB of compressed data (which libtiff would
// read whole) is reported, not read, and no other allocation of libtiff's exceeds 256 MiB. A
// page of more than limits.maxPixels is reported as too large to decode. A strip or tile of
// offset 0 and byte count 0 is an empty block of a sparse file, not decoded. A page that this
// build cannot decode though it may be whole (a page of 12 bits a sample whose JPEG data libjpeg
// refuses for its precision of 12: this libjpeg decodes 8 bits only) is no damage: it is skipped,
// and notChecked, when given, says why for the first one. Prints nothing; shares no state with
// other calls.
std::optional<QString> decodePages(FileSource& file, const QByteArray& name, std::int32_t pages,
                                   const DecodeLimits& limits = {},
                                   std::optional<QString>* notChecked = nullptr);

// Bounds what libjpeg may hold for one JPEG page to 256 MB: a progressive page needs all of its
// coefficients at once (2 bytes a pixel and more), so a file of 1 MB can ask for gigabytes; such a
// page is then reported with libtiff's reason instead. A bound the user set (JPEGMEM) stays. Sets
// the environment that libjpeg reads, so call it before any other thread starts.
void boundJpegMemory();

// The name of a TIFF compression scheme ("JPEG 2000" for 34712), empty when it is not known here.
QString compressionName(std::uint32_t compression);

}  // namespace imaging
