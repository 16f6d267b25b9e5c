#include "platform/dir_enumeration.h"

#include <array>
#include <cstddef>
#include <memory>

#include <QDir>

#include "platform/error.h"
#include "platform/file_name.h"
#include "platform/folder_reader.h"
#include "platform/letter_case.h"
#include "platform/name_list.h"

namespace platform {

namespace {

const QString kInvalidCall = QStringLiteral("Invalid procedure call or argument");

bool isSeparator(QChar c) {
    return c == u'/' || c == QDir::separator();
}

// "*" and "?" over whole names, backtracking to the last "*" only: linear for the usual patterns.
bool matchesPlainly(QStringView name, QStringView pattern) {
    qsizetype n = 0, p = 0;
    qsizetype starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = ++p;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || upperUnit(pattern[p].unicode()) ==
                                                                    upperUnit(name[n].unicode()))) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

// Whether the pattern ends in ".tif", letter case ignored.
bool endsInTif(QStringView pattern) {
    return pattern.endsWith(QStringLiteral(".tif"), Qt::CaseInsensitive);
}

bool matches(QStringView name, QStringView pattern) {
    if (matchesPlainly(name, pattern)) return true;
    // TIFF's two spellings: a ".tif" pattern also takes ".tiff". Nothing else, since there are no
    // short names here (Windows would match "a.tifold" through its alias "A~1.TIF").
    return endsInTif(pattern) && name.endsWith(u'f', Qt::CaseInsensitive) &&
           matchesPlainly(name.chopped(1), pattern);
}

struct SplitPattern {
    QString folder;  // with its last separator; empty for the current folder
    QString names;
};

SplitPattern split(const QString& pattern) {
    qsizetype last = pattern.size() - 1;
    while (last >= 0 && !isSeparator(pattern[last])) --last;
    return {pattern.left(last + 1), pattern.mid(last + 1)};
}

// The folder as the person chose it: without the separator that the pattern added.
QString shownFolder(const QString& folder) {
    if (folder.isEmpty()) return QDir::currentPath();
    QString shown = folder;
    while (shown.size() > 1 && isSeparator(shown.back())) shown.chop(1);
    return shown;
}

// Whether a name read from the folder matches. An ASCII name, the usual kind, is its own text, so
// it is matched without building a QString for each of a million names.
bool nameMatches(const char* name, const QString& pattern) {
    std::array<char16_t, 256> units;
    std::size_t size = 0;
    for (; name[size] != 0; ++size) {
        const auto byte = static_cast<unsigned char>(name[size]);
        if (byte >= 0x80 || size == units.size()) return matches(decodeFileName(name), pattern);
        units[size] = byte;
    }
    return matches(QStringView(units.data(), static_cast<qsizetype>(size)), pattern);
}

}  // namespace

struct DirEnumeration::Walk {
    NameList names;
    std::size_t next = 0;
};

DirEnumeration::DirEnumeration() = default;

DirEnumeration::~DirEnumeration() = default;

QString DirEnumeration::dir(const QString& pattern, int attributes) {
    walk_.reset();
    if (attributes != kNormalFiles) throw Error(kInvalidCall);

    const SplitPattern parts = split(pattern);
    auto walk = std::make_unique<Walk>();
    const QByteArray folder =
        parts.folder.isEmpty() ? QByteArrayLiteral(".") : encodeFileName(parts.folder);
    const int failure = readRegularFileNames(
        folder, [&parts](const char* name) { return nameMatches(name, parts.names); }, walk->names);
    if (failure != 0) {
        throw Error(QStringLiteral("Cannot read the folder %1: %2")
                        .arg(shownFolder(parts.folder), systemReason(failure)));
    }
    walk->names.sort();
    walk_ = std::move(walk);
    return dir();
}

QString DirEnumeration::dir() {
    if (!walk_) throw Error(kInvalidCall);
    if (walk_->next == walk_->names.size()) {
        walk_->names.clear();  // the walk is over: give its memory back at once
        walk_->next = 0;
        return QString();
    }
    return walk_->names.name(walk_->next++);
}

bool matchesWildcard(const QString& name, const QString& pattern) {
    return matches(name, pattern);
}

}  // namespace platform
