#include "system/wildcard.h"

#include <array>
#include <cstddef>

#include "system/file_name.h"
#include "system/letter_case.h"

namespace platform {

QString tiffWildcard() {
    return QStringLiteral("*.tif");
}

namespace {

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

}  // namespace

bool matchesWildcard(QStringView name, QStringView pattern) {
    if (matchesPlainly(name, pattern)) return true;
    // TIFF's two spellings: a ".tif" pattern also takes ".tiff". Nothing else, since there are no
    // short names here (Windows would match "a.tifold" through its alias "A~1.TIF").
    return endsInTif(pattern) && name.endsWith(u'f', Qt::CaseInsensitive) &&
           matchesPlainly(name.chopped(1), pattern);
}

bool nameMatchesWildcard(const char* name, const QString& pattern) {
    // Widened in place up to this length; a longer name is decoded.
    std::array<char16_t, 256> units;
    std::size_t size = 0;
    for (; name[size] != 0; ++size) {
        const auto byte = static_cast<unsigned char>(name[size]);
        if (byte >= 0x80 || size == units.size())
            return matchesWildcard(decodeFileName(name), pattern);
        units[size] = byte;
    }
    return matchesWildcard(QStringView(units.data(), static_cast<qsizetype>(size)), pattern);
}

}  // namespace platform
