// One entry of a count's walk, in report order: a folder with its TIFF files listed as the
// window lists them, a file named directly, or a path that could not be read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>

#include "engine/walk_files.h"
#include "system/folder_listing.h"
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
    // Folder: its files, in the window's order, in the very folder that was listed.
    std::shared_ptr<const platform::FolderListing> files;
    // File: the file's own folder, its bare name's bytes, and the path of its folder as a row of
    // folders names it.
    std::shared_ptr<const platform::Folder> folder;
    QByteArray fileName;
    QString parentPath;
    // How many levels below the path given it lies (0: the path given).
    int depth = 0;
    // The place of that path given among them (SourcedPath::given).
    std::int64_t given = 0;
    // Folder: which folder it is; File: which its folder is (zero when that is not known).
    platform::FolderIdentity identity;
    // Of a shard's count, whose other shards count files that one run would leave out as
    // repeats here. File: its folder was walked before, its files counted by another shard.
    bool folderWalkedElsewhere = false;
    // Folder: the names of its files that another shard counted before as files named directly.
    std::vector<QByteArray> namedElsewhere{};

    // How many files of the walk this entry holds.
    std::size_t fileCount() const {
        if (kind == Kind::Folder) return files->size();
        return kind == Kind::File ? 1 : 0;
    }

    // Its file at index (below fileCount()), as the engine opens it.
    engine::WalkFile fileAt(std::size_t index) const {
        if (kind == Kind::Folder) return {files->folder(), files->name(index)};
        return {folder, fileName};
    }

    // The path of its file at index, as a row of files names it.
    QString filePathAt(std::size_t index) const;
};

// folder + "/" + name, without a second "/" when folder ends with one (as find writes paths).
QString joinPath(const QString& folder, const QString& name);

}  // namespace cli
