// Counts the pages of a TIFF file with libtiff: the directories of its main IFD chain, each of
// which must be an image.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

#include "imaging/check.h"
#include "imaging/image_facts.h"
#include "system/file_identity.h"
#include "system/file_opener.h"

namespace platform {
class Folder;
}  // namespace platform

namespace imaging {

// What a count tells of each image besides the number of pages.
enum class Detail {
    // The pages and the other images, counted.
    Count,
    // Also what each image of the chain is (PageCount::images()).
    Images,
};

// What a check of image data found in a file that passed it, besides the pages.
struct CheckNotes {
    // The strips and tiles that are empty blocks of a sparse file (offset and byte count 0).
    std::int64_t emptyBlocks = 0;
    // Why the first page that the decode left out was not checked: a limit of this build, not
    // damage. The file then passed Extents only.
    std::optional<QString> notChecked;
};

// The outcome of one count: a page count that is certain, or the reason there is none; which
// file was counted, and how far it was checked.
class PageCount {
public:
    static PageCount counted(std::int32_t pages, const platform::FileIdentity& identity,
                             Check checked = Check::Count, std::int32_t otherImages = 0,
                             std::vector<ImageFacts> images = {}, CheckNotes notes = {}) {
        PageCount count(pages, std::nullopt, identity, checked);
        count.otherImages_ = otherImages;
        count.images_ = std::move(images);
        count.notes_ = std::move(notes);
        return count;
    }
    // systemError: the errno value behind the failure, when the system refused something.
    static PageCount failed(QString reason, const platform::FileIdentity& identity = {},
                            int systemError = 0) {
        return PageCount(0, std::move(reason), identity, Check::Count, systemError);
    }

    bool ok() const { return !failure_; }
    // The real pages: more than 0 when ok(), 0 otherwise.
    std::int32_t pages() const { return pages_; }
    // The images of the chain that are no pages (reduced-resolution copies, masks) and the images
    // its directories hold in SubIFDs; 0 unless ok().
    std::int32_t otherImages() const { return otherImages_; }
    // What each image of the chain is, in its order, when the count was asked for it and ok().
    const std::vector<ImageFacts>& images() const { return images_; }
    // Why there is no count; none when ok().
    const std::optional<QString>& failure() const { return failure_; }
    // The file that was opened and read; all 0 when it could not be opened.
    const platform::FileIdentity& identity() const { return identity_; }
    // The errno value when the system refused to open or read the file, 0 otherwise.
    int systemError() const { return systemError_; }
    // The check the file passed when ok(); Count otherwise.
    Check checked() const { return checked_; }
    // What the check found besides, when ok().
    const CheckNotes& notes() const { return notes_; }

private:
    PageCount(std::int32_t pages, std::optional<QString> failure,
              const platform::FileIdentity& identity, Check checked, int systemError = 0)
        : pages_(pages),
          failure_(std::move(failure)),
          identity_(identity),
          checked_(checked),
          systemError_(systemError) {}

    std::int32_t pages_;
    std::int32_t otherImages_ = 0;
    std::vector<ImageFacts> images_;
    CheckNotes notes_;
    std::optional<QString> failure_;
    platform::FileIdentity identity_;
    Check checked_;
    int systemError_ = 0;
};

// Returns the number of pages of the TIFF file `name` (a bare name in the file system's bytes, no
// separator) in folder and of its other images (reduced-resolution copies and masks, by
// NewSubfileType bit 0 or 2 or SubfileType 2, a file whose every image is marked so having its
// first as its page; and the images that its directories' SubIFDs give offsets of, which are
// not read), or why they cannot be known for certain, with the identity of the file it opened:
// device, inode, size, modification and change time. Every page must be an image: a directory
// without entries, or without ImageWidth and ImageLength that are each one number other than 0,
// is damage, as is a chain that breaks off or loops. Looks the name up before opening it and opens
// only a regular file (never a FIFO or a device), never maps it, holds no file open after it
// returns, prints nothing and never throws for a bad file. Keeps no state between calls and shares
// none (libtiff's handlers are set per file), so several threads may count files at once, each with
// its own call. check: what else each page must pass besides being an image. The count reads only
// the header and the directory chain (no pixel data, no more than 16 MiB at once in libtiff).
// Extents also checks each page's strips or tiles, reading their offsets and byte counts where they
// lie outside its directory; Decode, which includes Extents, also decodes every strip or tile with
// libtiff, its memory bounded as decodePages says, a page of more than limits.maxPixels reported as
// too large to decode; a page this build cannot decode (12-bit JPEG) is not checked, which leaves
// the file at Extents and says why in notes(). A failure of either names the page (the image, from
// 1) and the strip or tile (from 1, in the file's order). opener, when given, opens the file (a
// test's, that acts between the look-up and the open). detail Images also gives what each image is,
// from the same reads of its directory, plus at most one small read for the values it holds outside
// the 512 bytes read for its entries.
PageCount countPagesIn(const platform::Folder& folder, const QByteArray& name,
                       Check check = Check::Count, const DecodeLimits& limits = {},
                       const platform::FileOpener& opener = {}, Detail detail = Detail::Count);

}  // namespace imaging
