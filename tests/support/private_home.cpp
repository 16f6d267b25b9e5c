/*
 * Points the process environment at temporary folders during construction; the folders are deleted
 * with the object, so it must outlive all code that uses them.
 */
#include "support/private_home.h"

#include <cstdlib>

#include <QByteArray>
#include <QFile>

namespace testing_support {
namespace {

void setFolder(const char* variable, const QString& folder) {
    setenv(variable, QFile::encodeName(folder).constData(), 1);
}

}  // namespace

PrivateHome::PrivateHome() {
    // On failure the environment stays untouched, and isValid() tells the caller.
    if (!home_.isValid()) return;
    setFolder("HOME", home_.path());
    setFolder("XDG_CONFIG_HOME", home_.filePath(QStringLiteral(".config")));
    setFolder("XDG_STATE_HOME", home_.filePath(QStringLiteral(".local/state")));
    setFolder("XDG_DATA_HOME", home_.filePath(QStringLiteral(".local/share")));
    setFolder("XDG_CACHE_HOME", home_.filePath(QStringLiteral(".cache")));
    // Qt warns on every start where a desktop session has not set this; tests have none.
    if (!std::getenv("XDG_RUNTIME_DIR") && runtimeDir_.isValid()) {
        // Qt also warns about a runtime folder whose permissions are not 0700.
        QFile::setPermissions(runtimeDir_.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setFolder("XDG_RUNTIME_DIR", runtimeDir_.path());
    }
}

}  // namespace testing_support
