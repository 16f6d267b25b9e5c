// The sub-folders a walk leaves out (--exclude, --exclude-from): shell globs on a sub-folder's
// bare name, matched as du matches them (fnmatch on the name's bytes, letter case as it is).
#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

namespace cli {

// Whether name (a bare name's bytes) matches one of the globs.
bool isExcluded(const std::vector<QByteArray>& globs, const QByteArray& name);

// Adds the globs of file to globs, one a line (a CR before the line end is not part of it),
// empty lines left out. Returns 0, or the errno value why file cannot be read.
int readGlobs(const QString& file, std::vector<QByteArray>& globs);

}  // namespace cli
