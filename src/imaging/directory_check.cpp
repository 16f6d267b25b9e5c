#include "imaging/directory_check.h"

#include "imaging/file_source.h"
#include "imaging/page_extents.h"

namespace imaging {

namespace {

constexpr std::uint64_t kImageWidth = 256;
constexpr std::uint64_t kImageLength = 257;

// libtiff refuses a BigTIFF directory of more entries as damaged; classic TIFF cannot hold more.
constexpr std::uint64_t kMaxEntries = 0xFFFF;

}  // namespace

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
    bool width = false;
    bool length = false;
    // Once a page's extents have failed, the pages after it are only counted.
    PageExtents* extents = extents_ && !extents_->damage() ? extents_ : nullptr;
    if (extents) extents->startPage();
    for (std::uint64_t i = 0; i < entries && (extents || !(width && length)); ++i) {
        std::uint64_t tag = 0;
        if (extents) {
            unsigned char field[20];
            if (file_.read(first + i * entrySize, field, entrySize) != entrySize) return;
            extents->entry(field);
            tag = readNumber(field, 2, header_.bigEndian);
        } else if (!number(first + i * entrySize, 2, tag)) {
            return;
        }
        width = width || tag == kImageWidth;
        length = length || tag == kImageLength;
    }
    std::uint64_t link = 0;
    if (!number(first + entries * entrySize, header_.offsetSize(), link)) return;
    if (!width || !length) {
        damage_ = QStringLiteral(
                      "directory %1 at offset %2 has no image size (ImageWidth and "
                      "ImageLength)")
                      .arg(directory)
                      .arg(offset);
        return;
    }
    if (extents) extents->checkPage(checked_ + 1);
    ++checked_;
    next_ = link;
    stopped_ = false;
}

}  // namespace imaging
