#include "shards/walk_order.h"

#include <string>

#include "system/file_name.h"
#include "system/name_list.h"
#include "system/path_text.h"

namespace cli {
namespace {

// -1, 0 or 1 as a comes before, with or after b in a listing.
int compareNames(const std::string& a, const std::string& b) {
    if (platform::namesBefore(a.c_str(), b.c_str())) return -1;
    return platform::namesBefore(b.c_str(), a.c_str()) ? 1 : 0;
}

// Folders depth first: name by name, a folder before everything below it.
int compareFolders(QByteArrayView a, QByteArrayView b) {
    qsizetype i = 0;
    qsizetype j = 0;
    std::string nameA;
    std::string nameB;
    for (;;) {
        if (i > a.size() || j > b.size()) return i > a.size() ? (j > b.size() ? 0 : -1) : 1;
        qsizetype endA = a.indexOf('/', i);
        qsizetype endB = b.indexOf('/', j);
        if (endA < 0) endA = a.size();
        if (endB < 0) endB = b.size();
        nameA.assign(a.data() + i, static_cast<std::size_t>(endA - i));
        nameB.assign(b.data() + j, static_cast<std::size_t>(endB - j));
        if (const int order = compareNames(nameA, nameB)) return order;
        i = endA + 1;
        j = endB + 1;
    }
}

}  // namespace

WalkPlace walkPlace(std::int64_t given, const QString& path, bool isFile) {
    if (!isFile) return {given, platform::encodeFileName(path), {}};
    const platform::PathParts parts = platform::splitPath(path);
    return {given, platform::encodeFileName(platform::withoutEndSeparators(parts.folder)),
            platform::encodeFileName(parts.name)};
}

bool walksBefore(const WalkPlace& a, const WalkPlace& b) {
    if (a.given != b.given) return a.given < b.given;
    if (const int order = compareFolders(a.folder, b.folder)) return order < 0;
    // A folder's own row (no file) before its files.
    return compareNames(a.file.toStdString(), b.file.toStdString()) < 0;
}

}  // namespace cli
