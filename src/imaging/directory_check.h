// Checks that every directory of the main chain is a page: a page is an image, so a directory
// needs entries, and ImageWidth and ImageLength among them, each one number and neither 0.
// libtiff's walk of the chain reads only each directory's entry count and its link; the check runs
// as the walk reaches a directory and reads the entries from the window that this walk has just
// filled, so it costs no extra read for the usual directory. It also tells the pages from the other
// images (reduced-resolution copies and masks) by their NewSubfileType and SubfileType, and counts
// the images that its directories hold in SubIFDs (tag 330: the thumbnails or pyramid levels of a
// page, which the chain does not reach). When the pages' strips or tiles are checked, or what each
// image is asked for, each entry is shown to them whole.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "imaging/image_facts.h"
#include "imaging/image_facts_reader.h"
#include "imaging/tiff_header.h"

namespace imaging {

class FileSource;
class PageExtents;

class DirectoryCheck {
public:
    // extents: the check of each page's strips or tiles, none for the count alone. images: where
    // what each image is goes, one for each directory checked; none when it is not asked for.
    DirectoryCheck(FileSource& file, const TiffHeader& header, PageExtents* extents = nullptr,
                   std::vector<ImageFacts>* images = nullptr);

    // Told the offset of every read of the walk: a read at the next directory's offset is the
    // walk reaching that directory, which is then checked, and its link gives the next one.
    void readAt(std::uint64_t offset);

    // The directories checked so far.
    std::int64_t checked() const { return checked_; }

    // The pages among them: the images marked neither as reduced copies nor as masks, or, when
    // every image is marked (no full image for them to be copies of), the first one. The kind
    // of that first image in images is then Page.
    std::int64_t pages();

    // The images that the checked directories' SubIFDs entries hold, by the number of offsets
    // each gives (those are not followed); an entry whose offsets lie outside the file holds none.
    std::int64_t subImages() const { return static_cast<std::int64_t>(subImages_); }

    // Which directory is not a page and why, for the first such directory.
    const std::optional<QString>& damage() const { return damage_; }

private:
    // Reads the number of `bytes` bytes at offset; false when the file ends before them (the
    // walk then reports the truncation itself).
    bool number(std::uint64_t offset, int bytes, std::uint64_t& value);
    void check(std::uint64_t offset);
    // The value of an entry that holds one unsigned integer (a mark, an image size); none for
    // another type or count.
    std::optional<std::uint64_t> oneNumber(const unsigned char* field) const;
    // The number of images a SubIFDs entry gives offsets of.
    std::uint64_t subImages(const unsigned char* field) const;

    FileSource& file_;
    TiffHeader header_;
    PageExtents* extents_;
    std::vector<ImageFacts>* images_;
    std::optional<ImageFactsReader> facts_;
    std::uint64_t next_;
    std::int64_t marked_ = 0;  // images marked as reduced copies or masks
    std::uint64_t subImages_ = 0;
    bool stopped_ = false;  // damage found, or a directory that could not be read whole
    std::int64_t checked_ = 0;
    std::optional<QString> damage_;
};

}  // namespace imaging
