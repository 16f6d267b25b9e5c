/*
 * Builds the paths that reports show for an entry's files, joining folder and name for a folder
 * entry only.
 */
#include "walk/listing.h"

namespace cli {

QString Listing::filePathAt(std::size_t index) const {
    return kind == Kind::Folder ? joinPath(path, files->text(index)) : path;
}

QString joinPath(const QString& folder, const QString& name) {
    if (folder.endsWith(QLatin1Char('/'))) return folder + name;
    return folder + QLatin1Char('/') + name;
}

}  // namespace cli
