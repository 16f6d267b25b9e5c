/*
 * Builds a sorted listing from an open folder, filtering the names by wildcard as they are read.
 */
#include "system/folder_listing.h"

#include "system/folder_reader.h"
#include "system/wildcard.h"

namespace platform {

int listFiles(std::shared_ptr<const Folder> folder, const QString& wildcard,
              std::shared_ptr<const FolderListing>& listing) {
    NameList names;
    const int failure = readRegularFileNames(
        *folder, [&wildcard](const char* name) { return nameMatchesWildcard(name, wildcard); },
        names);
    if (failure != 0) return failure;
    names.sort();
    // Set only after a complete read; the listing takes over this reference to the folder.
    listing = std::make_shared<const FolderListing>(std::move(folder), std::move(names));
    return 0;
}

}  // namespace platform
