#include "shards/walk_order.h"

#include <algorithm>
#include <string>

#include "system/file_name.h"
#include "system/name_list.h"
#include "system/path_text.h"

namespace cli {
namespace {

// -1, 0 or 1 as a comes before, with or after b in a listing.
int compareNames(const char* a, const char* b) {
    if (platform::namesBefore(a, b)) return -1;
    return platform::namesBefore(b, a) ? 1 : 0;
}

// Folders depth first: name by name, a folder before everything below it. The names before the
// first byte where the paths differ are the same: the comparison starts at the name it lies in.
int compareFolders(QByteArrayView a, QByteArrayView b) {
    const qsizetype common = std::min(a.size(), b.size());
    qsizetype differ = 0;
    while (differ < common && a[differ] == b[differ]) ++differ;
    if (differ == a.size() && differ == b.size()) return 0;
    qsizetype i = differ;
    while (i > 0 && a[i - 1] != '/') --i;
    qsizetype j = i;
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
        if (const int order = compareNames(nameA.c_str(), nameB.c_str())) return order;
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
    return platform::namesBefore(a.file.constData(), b.file.constData());
}

}  // namespace cli
