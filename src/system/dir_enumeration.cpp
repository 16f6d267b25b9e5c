#include "system/dir_enumeration.h"

#include <array>
#include <cstddef>
#include <memory>

#include <QDir>

#include "system/error.h"
#include "system/file_name.h"
#include "system/folder.h"
#include "system/folder_reader.h"
#include "system/letter_case.h"
#include "system/name_list.h"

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

// The folder without the separators at its end, except for the root's own.
QString withoutEndSeparators(QString folder) {
    while (folder.size() > 1 && isSeparator(folder.back())) folder.chop(1);
    return folder;
}

// The folder as the person chose it: without the separator that the pattern added.
QString shownFolder(const QString& folder) {
    if (folder.isEmpty()) return QDir::currentPath();
    return withoutEndSeparators(folder);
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
    std::shared_ptr<const Folder> folder;  // open until the walk ends
    QString folderText;                    // as the pattern gave it, without end separators
};

DirEnumeration::DirEnumeration() = default;

DirEnumeration::~DirEnumeration() = default;

QString DirEnumeration::dir(const QString& pattern, int attributes) {
    walk_.reset();
    if (attributes != kNormalFiles) throw Error(kInvalidCall);

    const SplitPattern parts = split(pattern);
    auto walk = std::make_unique<Walk>();
    auto folder = std::make_shared<Folder>();
    int failure = folder->open(parts.folder.isEmpty() ? QByteArrayLiteral(".")
                                                      : encodeFileName(parts.folder));
    if (failure == 0) {
        failure = readRegularFileNames(
            *folder, [&parts](const char* name) { return nameMatches(name, parts.names); },
            walk->names);
    }
    if (failure != 0) {
        throw Error(QStringLiteral("Cannot read the folder %1: %2")
                        .arg(shownFolder(parts.folder), systemReason(failure)));
    }
    walk->names.sort();
    if (!parts.folder.isEmpty()) {
        walk->folder = std::move(folder);
        walk->folderText = withoutEndSeparators(parts.folder);
    }
    walk_ = std::move(walk);
    return dir();
}

QString DirEnumeration::dir() {
    if (!walk_) throw Error(kInvalidCall);
    if (walk_->next == walk_->names.size()) {
        endWalk();  // give its memory and its folder back at once
        return QString();
    }
    return walk_->names.name(walk_->next++);
}

void DirEnumeration::endWalk() {
    if (!walk_) return;
    walk_->names.clear();
    walk_->next = 0;
    walk_->folder.reset();
}

std::shared_ptr<const Folder> DirEnumeration::walkFolder(const QString& folder) const {
    if (!walk_ || !walk_->folder || withoutEndSeparators(folder) != walk_->folderText) return {};
    return walk_->folder;
}

QString DirEnumeration::nameAt(std::size_t index) const {
    if (!walk_ || index >= walk_->names.size()) return QString();
    return walk_->names.name(index);
}

std::size_t DirEnumeration::nameCount() const {
    return walk_ ? walk_->names.size() : 0;
}

bool matchesWildcard(const QString& name, const QString& pattern) {
    return matches(name, pattern);
}

}  // namespace platform
