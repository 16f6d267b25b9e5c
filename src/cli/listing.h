// One entry of a count's walk, in report order: a folder with its TIFF files listed as the
// window lists them, a file named directly, or a path that could not be read.
#pragma once

#include <cstddef>
#include <memory>

#include <QString>

#include "system/dir_enumeration.h"
#include "system/sub_folders.h"

namespace platform {
class Folder;
}  // namespace platform

namespace cli {

struct Listing {
    enum class Kind {
        Folder,   // a folder and its files
        File,     // a file named directly, counted whatever its name
        Failure,  // a path that could not be read, and why
    };

    Kind kind = Kind::Failure;
    // The folder's path, or the file's; as find writes it (the FOLDER as given, then the names
    // below it).
    QString path;
    // Failure: the system's reason.
    QString reason;
    // Folder: its files, in the window's order.
    std::shared_ptr<const platform::DirEnumeration> names;
    // Folder: the open folder that its files are looked up in; File: the file's own folder.
    std::shared_ptr<const platform::Folder> folder;
    // File: its bare name, and the path of its folder as a row of folders names it.
    QString fileName;
    QString parentPath;
    // How many levels below the path given it lies (0: the path given).
    int depth = 0;
    // Folder: which folder it is; File: which its folder is (zero when that is not known).
    platform::FolderIdentity identity;

    // How many files of the walk this entry holds.
    std::size_t fileCount() const {
        if (kind == Kind::Folder) return names->nameCount();
        return kind == Kind::File ? 1 : 0;
    }

    // The bare name of its file at index (below fileCount()).
    QString nameAt(std::size_t index) const {
        return kind == Kind::Folder ? names->nameAt(index) : fileName;
    }

    // The path of its file at index, as a row of files names it.
    QString filePathAt(std::size_t index) const;
};

// folder + "/" + name, without a second "/" when folder ends with one (as find writes paths).
QString joinPath(const QString& folder, const QString& name);

}  // namespace cli
