// The paths a count run forms from the chosen folder: its search pattern, each file's path and
// the error log's path. The platform's separator is always used.
#pragma once

#include <QString>

namespace run {

// The "*.tif" pattern in folder: folder + "*.tif" when folder ends with the separator,
// otherwise folder + separator + "*.tif" (so an empty folder searches the root).
QString searchPatternIn(const QString& folder);

// folder + separator + name; the separator is inserted even when folder ends with one.
QString filePathIn(const QString& folder, const QString& name);

// The error log in its folder: logFolder + separator + "errors.txt".
QString errorLogPathIn(const QString& logFolder);

}  // namespace run
