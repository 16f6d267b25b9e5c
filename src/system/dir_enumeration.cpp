/*
 * Turns a wildcard pattern into a listing read in one go, then hands out its names one by one.
 * Starting a walk opens the folder, has it read, filtered and sorted, and fetches the first name
 * through the overload without arguments. Listing and folder are shared pointers, so a caller that
 * took either keeps it alive after the walk lets go.
 */
#include "system/dir_enumeration.h"

#include <memory>

#include <QDir>

#include "system/error.h"
#include "system/file_name.h"
#include "system/folder.h"
#include "system/folder_listing.h"
#include "system/path_text.h"

namespace platform {

namespace {

const QString kInvalidCall = QStringLiteral("Invalid procedure call or argument");

// The folder as the person chose it: without the separator that the pattern added.
QString shownFolder(const QString& folder) {
    if (folder.isEmpty()) return QDir::currentPath();
    return withoutEndSeparators(folder);
}

}  // namespace

// A null walk_ means that no walk was started or the last start failed; a Walk with a null listing
// is one that has ended. The first makes dir() throw, the second makes it return "".
struct DirEnumeration::Walk {
    std::shared_ptr<const FolderListing> listing;  // its folder open until the walk ends
    std::size_t next = 0;
    QString folderText;  // as the pattern gave it, without end separators
};

DirEnumeration::DirEnumeration() = default;

DirEnumeration::~DirEnumeration() = default;

QString DirEnumeration::dir(const QString& pattern, int attributes) {
    walk_.reset();
    if (attributes != kNormalFiles) throw Error(kInvalidCall);

    const PathParts parts = splitPath(pattern);
    auto walk = std::make_unique<Walk>();
    auto folder = std::make_shared<Folder>();
    int failure = folder->open(parts.folder.isEmpty() ? QByteArrayLiteral(".")
                                                      : encodeFileName(parts.folder));
    if (failure == 0) failure = listFiles(std::move(folder), parts.name, walk->listing);
    if (failure != 0) {
        throw Error(QStringLiteral("Cannot read the folder %1: %2")
                        .arg(shownFolder(parts.folder), systemReason(failure)));
    }
    walk->folderText = withoutEndSeparators(parts.folder);
    walk_ = std::move(walk);
    // A virtual call, so an override of dir() sees the first name too.
    return dir();
}

QString DirEnumeration::dir() {
    if (!walk_) throw Error(kInvalidCall);
    if (!walk_->listing || walk_->next == walk_->listing->size()) {
        endWalk();  // give its memory and its folder back at once
        return QString();
    }
    return walk_->listing->text(walk_->next++);
}

void DirEnumeration::endWalk() {
    if (!walk_) return;
    walk_->listing.reset();
    walk_->next = 0;
}

std::shared_ptr<const Folder> DirEnumeration::walkFolder(const QString& folder) const {
    // Compares text, not the folders themselves: another spelling of the same folder gives none.
    if (!walk_ || !walk_->listing || withoutEndSeparators(folder) != walk_->folderText) return {};
    return walk_->listing->folder();
}

std::shared_ptr<const FolderListing> DirEnumeration::listing() const {
    return walk_ ? walk_->listing : nullptr;
}

}  // namespace platform
