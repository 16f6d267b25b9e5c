// A folder as a walk holds it: the open folder and the names of its files, sorted, in the file
// system's own bytes. The window's enumeration, orvinta-count's tree and the engine's walk all
// hold this one value; a file is opened in the folder by its name's bytes, and a name becomes
// text only where it is shown, logged or reported.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include <QByteArray>
#include <QString>

#include "system/name_list.h"

namespace platform {

class Folder;

class FolderListing {
public:
    // names: sorted already.
    FolderListing(std::shared_ptr<const Folder> folder, NameList names)
        : folder_(std::move(folder)), names_(std::move(names)) {}

    // The open folder the names were read from, where the files are opened.
    const std::shared_ptr<const Folder>& folder() const { return folder_; }

    std::size_t size() const { return names_.size(); }

    // The bytes of the name at index (below size()).
    QByteArray name(std::size_t index) const {
        const std::string_view bytes = names_.bytes(index);
        return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }

    // The name at index as text, for showing; encodeFileName gives its bytes back.
    QString text(std::size_t index) const { return names_.name(index); }

private:
    std::shared_ptr<const Folder> folder_;
    NameList names_;
};

// Reads the names of the regular files (symbolic links followed) of the open folder that match
// wildcard (matchesWildcard), never a hidden one, and sets listing to them, sorted. Reads the
// very folder that is open, never its path again. Returns 0, or the errno value that stopped
// the reading (listing is then left as it was).
int listFiles(std::shared_ptr<const Folder> folder, const QString& wildcard,
              std::shared_ptr<const FolderListing>& listing);

}  // namespace platform
