// How a file is opened in its folder by its name: RegularFile::open, or what a test puts between
// its look-up and its open.
#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>

namespace platform {

class Folder;
class RegularFile;

// Opens the file name of folder into file, as RegularFile::open does; a test's opener may change
// the folder between the open's two steps, as another program might.
using FileOpener = std::function<std::optional<QString>(RegularFile& file, const Folder& folder,
                                                        const QByteArray& name)>;

}  // namespace platform
