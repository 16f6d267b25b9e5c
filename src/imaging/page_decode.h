// Decodes every strip or tile of every page of a TIFF file with libtiff, to find damaged
// compressed data that the directories cannot show.
#pragma once

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QString>

namespace imaging {

class FileSource;

// Decodes each strip or tile of the first `pages` pages of the main chain of file (opened, its
// header and chain already checked; name is for libtiff's messages) into one buffer reused for
// the whole file. Returns why a page cannot be decoded: libtiff's own message with the page and
// the strip or tile (numbered from 1), or that this build of libtiff has no codec for the page's
// compression. Memory stays bounded: a strip of more than 64 MiB decoded is read row by row, and
// no allocation of libtiff's exceeds 256 MiB. Prints nothing; shares no state with other calls.
std::optional<QString> decodePages(FileSource& file, const QByteArray& name, std::int32_t pages);

// The name of a TIFF compression scheme ("JPEG 2000" for 34712), empty when it is not known here.
QString compressionName(std::uint32_t compression);

}  // namespace imaging
