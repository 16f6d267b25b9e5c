// The order in which one count writes its rows, told from a row: by the path given that it lies
// below, then depth first through that path's tree, the sub-folders of a folder in the order of
// its listing (NameList::sort) and a folder's files, in that order too, before its sub-folders.
// The report of each shard is in this order, so a merge that takes the first of their next rows
// each time writes the rows of one count.
#pragma once

#include <cstdint>

#include <QByteArray>
#include <QString>

namespace cli {

struct WalkPlace {
    std::int64_t given = 0;  // the place of its path given (SourcedPath::given)
    QByteArray folder;       // the folder's path, or the file's folder's, in the system's bytes
    QByteArray file;         // a file's name; empty for a folder's row
};

// The place of a row of path (a folder's, or a file's when isFile), below the path given at given.
WalkPlace walkPlace(std::int64_t given, const QString& path, bool isFile);

// Whether one count writes a row at a before one at b.
bool walksBefore(const WalkPlace& a, const WalkPlace& b);

}  // namespace cli
