/*
 * Remembers counted folders in folders_ and single names in named_, and checks each new file
 * against them. Files named directly are looked up in both and then noted; files met in a folder's
 * walk are only looked up in named_.
 */
#include "walk/repeat_filter.h"

#include "system/wildcard.h"

namespace cli {
namespace {

// Whether a folder's walk lists the name: the window's pattern, hidden names left out.
bool listedWithItsFolder(const QByteArray& name) {
    return !name.startsWith('.') &&
           platform::nameMatchesWildcard(name.constData(), platform::tiffWildcard());
}

}  // namespace

bool RepeatFilter::firstNamed(const platform::FolderIdentity& folder, const QByteArray& name) {
    if (!folder.known()) return true;
    // A name its folder's walk already covers stops at the first test; otherwise the insert both
    // looks the name up and notes it.
    const bool again = (folders_.contains(folder) && listedWithItsFolder(name)) ||
                       !named_.insert({folder, name.toStdString()}).second;
    if (again) ++repeats_;
    return !again;
}

bool RepeatFilter::firstNamed(const Listing& file) {
    // The folder must be noted first, or a file that another shard counted with it would pass as
    // new.
    if (file.folderWalkedElsewhere) folderCounted(file.identity);
    return firstNamed(file.identity, file.fileName);
}

void RepeatFilter::folderCounted(const Listing& folder) {
    folderCounted(folder.identity);
    if (!folder.identity.known()) return;
    for (const QByteArray& name : folder.namedElsewhere)
        named_.insert({folder.identity, name.toStdString()});
}

void RepeatFilter::folderCounted(const platform::FolderIdentity& folder) {
    if (folder.known()) folders_.insert(folder);
}

bool RepeatFilter::firstInFolder(const platform::FolderIdentity& folder, const QByteArray& name) {
    if (named_.empty() || !folder.known()) return true;
    if (!named_.contains({folder, name.toStdString()})) return true;
    ++repeats_;
    return false;
}

}  // namespace cli
