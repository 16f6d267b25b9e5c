/*
 * Tells whether a file was met before, by itself or with its folder, and counts the repeats.
 * Folders are told apart by device and inode, so two paths to one folder match; a file by its
 * folder's pair and its name. Without a known identity it passes as new.
 */
#include "cli/repeat_filter.h"

#include "error_log/run_paths.h"
#include "system/wildcard.h"

namespace cli {
namespace {

// Whether a folder's walk lists the name: the window's pattern, hidden names left out.
bool listedWithItsFolder(const QByteArray& name) {
    return !name.startsWith('.') &&
           platform::nameMatchesWildcard(name.constData(), run::tiffWildcard());
}

}  // namespace

bool RepeatFilter::firstNamed(const platform::FolderIdentity& folder, const QByteArray& name) {
    if (!known(folder)) return true;
    // A file of a walked folder is a repeat if the walk lists its name. A hidden .a.tif is not
    // listed, so it is new when first named and a repeat the second time, when insert() finds it.
    const bool again =
        (folders_.contains({folder.device, folder.inode}) && listedWithItsFolder(name)) ||
        !named_.insert({{folder.device, folder.inode}, name.toStdString()}).second;
    if (again) ++repeats_;
    return !again;
}

bool RepeatFilter::firstNamed(const Listing& file) {
    if (file.folderWalkedElsewhere) folderCounted(file.identity);
    return firstNamed(file.identity, file.fileName);
}

void RepeatFilter::folderCounted(const Listing& folder) {
    folderCounted(folder.identity);
    if (!known(folder.identity)) return;
    // Not counted yet: the repeat is counted when firstInFolder() meets the name.
    for (const QByteArray& name : folder.namedElsewhere)
        named_.insert({{folder.identity.device, folder.identity.inode}, name.toStdString()});
}

void RepeatFilter::folderCounted(const platform::FolderIdentity& folder) {
    if (known(folder)) folders_.insert({folder.device, folder.inode});
}

bool RepeatFilter::firstInFolder(const platform::FolderIdentity& folder, const QByteArray& name) {
    if (named_.empty() || !known(folder)) return true;
    if (!named_.contains({{folder.device, folder.inode}, name.toStdString()})) return true;
    ++repeats_;
    return false;
}

}  // namespace cli
