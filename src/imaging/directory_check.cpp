#include "imaging/directory_check.h"

#include <algorithm>

#include "imaging/file_source.h"
#include "imaging/page_extents.h"

namespace imaging {

namespace {

constexpr std::uint64_t kNewSubfileType = 254;
constexpr std::uint64_t kSubfileType = 255;
constexpr std::uint64_t kImageWidth = 256;
constexpr std::uint64_t kImageLength = 257;
constexpr std::uint64_t kSubIfds = 330;

// libtiff refuses a BigTIFF directory of more entries as damaged; classic TIFF cannot hold more.
constexpr std::uint64_t kMaxEntries = 0xFFFF;

// Where the images in SubIFDs stop being counted: what a file's other images can be reported as.
constexpr std::uint64_t kMaxSubImages = 0x7FFFFFFF;

}  // namespace

DirectoryCheck::DirectoryCheck(FileSource& file, const TiffHeader& header, PageExtents* extents,
                               std::vector<ImageFacts>* images)
    : file_(file),
      header_(header),
      extents_(extents),
      images_(images),
      next_(header.firstDirectory) {
    if (images_) facts_.emplace(file, header);
}

std::int64_t DirectoryCheck::pages() {
    if (checked_ > 0 && marked_ == checked_) {
        if (images_ && !images_->empty()) images_->front().kind = ImageKind::Page;
        return 1;
    }
    return checked_ - marked_;
}

std::uint64_t DirectoryCheck::subImages(const unsigned char* field) const {
    const std::uint64_t type = readNumber(field + 2, 2, header_.bigEndian);
    const std::uint64_t count = readNumber(field + 4, header_.bigTiff ? 8 : 4, header_.bigEndian);
    std::uint64_t size = 0;
    if (type == 4 || type == 13) size = 4;   // LONG, IFD
    if (type == 16 || type == 18) size = 8;  // LONG8, IFD8
    if (size == 0 || count == 0) return 0;
    const auto offsetSize = static_cast<std::uint64_t>(header_.offsetSize());
    if (count <= offsetSize / size) return count;  // the offsets are held in the entry
    // The offsets must lie in the file, which bounds a damaged count by the file's size; the
    // images themselves are not read.
    const std::uint64_t offset =
        readNumber(field + (header_.bigTiff ? 12 : 8), header_.offsetSize(), header_.bigEndian);
    const std::uint64_t fileSize = file_.size();
    if (offset > fileSize || count > (fileSize - offset) / size) return 0;
    return count;
}

std::optional<std::uint64_t> DirectoryCheck::oneNumber(const unsigned char* field) const {
    const std::uint64_t type = readNumber(field + 2, 2, header_.bigEndian);
    const std::uint64_t count = readNumber(field + 4, header_.bigTiff ? 8 : 4, header_.bigEndian);
    int size = 0;
    if (type == 1) size = 1;   // BYTE
    if (type == 3) size = 2;   // SHORT
    if (type == 4) size = 4;   // LONG
    if (type == 16) size = 8;  // LONG8
    // One value held in the entry: a mark of another count libtiff ignores, a size of another
    // count it refuses ("Incorrect count").
    if (size == 0 || count != 1 || size > header_.offsetSize()) return std::nullopt;
    return readNumber(field + (header_.bigTiff ? 12 : 8), size, header_.bigEndian);
}

void DirectoryCheck::readAt(std::uint64_t offset) {
    if (stopped_ || offset != next_) return;
    check(offset);
}

bool DirectoryCheck::number(std::uint64_t offset, int bytes, std::uint64_t& value) {
    unsigned char field[8];
    if (file_.read(offset, field, static_cast<std::uint64_t>(bytes)) !=
        static_cast<std::uint64_t>(bytes)) {
        return false;
    }
    value = readNumber(field, bytes, header_.bigEndian);
    return true;
}

void DirectoryCheck::check(std::uint64_t offset) {
    stopped_ = true;  // until this directory is known to be a whole page
    std::uint64_t entries = 0;
    if (!number(offset, header_.countSize(), entries) || entries > kMaxEntries) return;
    const std::uint64_t directory = checked_ + 1;
    if (entries == 0) {
        damage_ =
            QStringLiteral("directory %1 at offset %2 has no entries").arg(directory).arg(offset);
        return;
    }
    const std::uint64_t first = offset + static_cast<std::uint64_t>(header_.countSize());
    const auto entrySize = static_cast<std::uint64_t>(header_.entrySize());
    // Each size as its first entry gives it: none when absent, not a number when it is not one
    // unsigned integer (a count other than 1 makes the value an offset).
    std::optional<std::optional<std::uint64_t>> width;
    std::optional<std::optional<std::uint64_t>> length;
    SubfileMarks marks;
    bool seenNewSubfileType = false;
    bool seenSubfileType = false;
    bool seenSubIfds = false;
    std::uint64_t subImages = 0;
    // Once a page's extents have failed, the pages after it are only counted.
    PageExtents* extents = extents_ && !extents_->damage() ? extents_ : nullptr;
    if (extents) extents->startPage();
    if (facts_) facts_->startImage();
    const bool whole = extents || facts_;
    // Every entry: a directory's tags should come sorted, but a mark after the size still counts.
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::uint64_t at = first + i * entrySize;
        unsigned char field[20];
        std::uint64_t tag = 0;
        if (whole) {
            if (file_.read(at, field, entrySize) != entrySize) return;
            if (extents) extents->entry(field);
            if (facts_) facts_->entry(field);
            tag = readNumber(field, 2, header_.bigEndian);
        } else if (!number(at, 2, tag)) {
            return;
        }
        if (tag == kSubIfds && !seenSubIfds) {
            seenSubIfds = true;
            if (!whole && file_.read(at, field, entrySize) != entrySize) return;
            subImages = this->subImages(field);
            continue;
        }
        // The first of a field given twice counts, as libtiff reads it.
        std::optional<std::optional<std::uint64_t>>* size = nullptr;
        if (tag == kImageWidth) size = &width;
        if (tag == kImageLength) size = &length;
        if (size) {
            if (*size) continue;
            if (!whole && file_.read(at, field, entrySize) != entrySize) return;
            *size = oneNumber(field);
            continue;
        }
        if (tag != kNewSubfileType && tag != kSubfileType) continue;
        bool& seen = tag == kNewSubfileType ? seenNewSubfileType : seenSubfileType;
        if (seen) continue;
        seen = true;
        if (!whole && file_.read(at, field, entrySize) != entrySize) return;
        (tag == kNewSubfileType ? marks.newSubfileType : marks.subfileType) = oneNumber(field);
    }
    std::uint64_t link = 0;
    if (!number(first + entries * entrySize, header_.offsetSize(), link)) return;
    const auto where = [&] {
        return QStringLiteral("directory %1 at offset %2").arg(directory).arg(offset);
    };
    if (!width || !length) {
        damage_ = where() + QStringLiteral(" has no image size (ImageWidth and ImageLength)");
        return;
    }
    if (!*width || !*length) {
        damage_ = where() +
                  QStringLiteral(" has an image size that is not a number (%1)")
                      .arg(!*width ? QStringLiteral("ImageWidth") : QStringLiteral("ImageLength"));
        return;
    }
    // A page is an image: one of no pixels is none, and libtiff refuses it.
    if (**width == 0 || **length == 0) {
        damage_ = where() + QStringLiteral(": the image has no pixels (%1 x %2)")
                                .arg(withThousands(**width), withThousands(**length));
        return;
    }
    if (extents) extents->checkPage(checked_ + 1);
    const ImageKind kind = kindOf(marks);
    if (kind != ImageKind::Page) ++marked_;
    subImages_ = std::min(subImages_ + subImages, kMaxSubImages);
    if (facts_) {
        images_->push_back(facts_->finishImage());
        images_->back().kind = kind;
    }
    ++checked_;
    next_ = link;
    stopped_ = false;
}

}  // namespace imaging
