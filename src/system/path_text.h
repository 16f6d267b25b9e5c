// A path's text taken apart where the separators are: its folder and its last name, and a
// folder without the separators at its end. The platform's separator counts ("/"; on Windows
// "\" too).
#pragma once

#include <QChar>
#include <QString>

namespace platform {

// Whether c separates the folders of a path.
bool isSeparator(QChar c);

struct PathParts {
    QString folder;  // up to and with the last separator; empty when there is none
    QString name;    // after the last separator
};

// Splits path after its last separator: "a/b/c.tif" is "a/b/" and "c.tif", "c.tif" is "" and
// "c.tif", "a/" is "a/" and "".
PathParts splitPath(const QString& path);

// Returns folder without the separators at its end, except for the root's own: "a//" is "a",
// "/" and "//" are "/".
QString withoutEndSeparators(QString folder);

}  // namespace platform
