// Wildcard patterns over bare file names, as the directory enumeration matches them.
#pragma once

#include <QString>
#include <QStringView>

namespace platform {

// The wildcard of the files that a count counts, the window's and orvinta-count's alike: "*.tif",
// which matches ".tiff" too.
QString tiffWildcard();

// Whether a bare name matches a wildcard pattern: "*" any run of characters (dots included), "?"
// any one, letter case ignored one UTF-16 unit at a time. A pattern that ends in ".tif" also
// matches the same name ending in ".tiff", TIFF's other spelling; nothing else is imitated of
// Windows' short names, so "*.tif" never matches "a.tif~", "a.tifold" or "b.tif.bak".
bool matchesWildcard(QStringView name, QStringView pattern);

// The same for a name in the file system's bytes (NUL-terminated), as a folder's listing gives
// it: an ASCII name, the usual kind, is matched without being decoded.
bool nameMatchesWildcard(const char* name, const QString& pattern);

}  // namespace platform
