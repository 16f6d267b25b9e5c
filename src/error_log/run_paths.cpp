/*
 * Joins strings into a run's paths without asking the file system whether anything exists there.
 */
#include "error_log/run_paths.h"

#include <QDir>

#include "system/wildcard.h"

namespace run {

QString searchPatternIn(const QString& folder) {
    const QString pattern = platform::tiffWildcard();
    if (folder.endsWith(QDir::separator())) return folder + pattern;
    return folder + QDir::separator() + pattern;
}

QString filePathIn(const QString& folder, const QString& name) {
    return folder + QDir::separator() + name;
}

QString errorLogPathIn(const QString& logFolder) {
    // With "/" as separator, "/logs/" gives "/logs//errors.txt", and an empty folder
    // "/errors.txt".
    return filePathIn(logFolder, QStringLiteral("errors.txt"));
}

}  // namespace run
