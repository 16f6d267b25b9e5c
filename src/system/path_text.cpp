/*
 * Works on the text alone, without asking the file system.
 */
#include "system/path_text.h"

#include <QDir>

namespace platform {

bool isSeparator(QChar c) {
    return c == u'/' || c == QDir::separator();
}

PathParts splitPath(const QString& path) {
    qsizetype last = path.size() - 1;
    while (last >= 0 && !isSeparator(path[last])) --last;
    // Without a separator last is -1: left(0) is empty, mid(0) the whole path.
    return {path.left(last + 1), path.mid(last + 1)};
}

QString withoutEndSeparators(QString folder) {
    while (folder.size() > 1 && isSeparator(folder.back())) folder.chop(1);
    return folder;
}

}  // namespace platform
