// Checks that every directory of the main chain is a page: a page is an image, so a directory
// needs entries, and ImageWidth and ImageLength among them. libtiff's walk of the chain reads only
// each directory's entry count and its link; the check runs as the walk reaches a directory and
// reads the entries from the window that this walk has just filled, so it costs no extra read
// for the usual directory. When the pages' strips or tiles are checked too, each entry is shown to
// that check whole.
#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "imaging/tiff_header.h"

namespace imaging {

class FileSource;
class PageExtents;

class DirectoryCheck {
public:
    // extents: the check of each page's strips or tiles, none for the count alone.
    DirectoryCheck(FileSource& file, const TiffHeader& header, PageExtents* extents = nullptr)
        : file_(file), header_(header), extents_(extents), next_(header.firstDirectory) {}

    // Told the offset of every read of the walk: a read at the next directory's offset is the
    // walk reaching that directory, which is then checked, and its link gives the next one.
    void readAt(std::uint64_t offset);

    // The directories checked so far.
    std::int64_t checked() const { return checked_; }

    // Which directory is not a page and why, for the first such directory.
    const std::optional<QString>& damage() const { return damage_; }

private:
    // Reads the number of `bytes` bytes at offset; false when the file ends before them (the
    // walk then reports the truncation itself).
    bool number(std::uint64_t offset, int bytes, std::uint64_t& value);
    void check(std::uint64_t offset);

    FileSource& file_;
    TiffHeader header_;
    PageExtents* extents_;
    std::uint64_t next_;
    bool stopped_ = false;  // damage found, or a directory that could not be read whole
    std::int64_t checked_ = 0;
    std::optional<QString> damage_;
};

}  // namespace imaging
