#include "system/application_info.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {
namespace {

// The XDG base directory rules: a relative or empty $XDG_STATE_HOME is ignored.
QString stateHome() {
    const QString fromEnvironment = qEnvironmentVariable("XDG_STATE_HOME");
    if (!fromEnvironment.isEmpty() && QFileInfo(fromEnvironment).isAbsolute())
        return QDir::cleanPath(fromEnvironment);
    return QDir::homePath() + QStringLiteral("/.local/state");
}

}  // namespace

ErrorLogPlace builtErrorLogPlace() {
#ifdef ORVINTA_INSTALLED
    return ErrorLogPlace::PerUser;
#else
    return ErrorLogPlace::BesideProgram;
#endif
}

QString RunningApplication::folder() const {
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

QString RunningApplication::errorLogFolder() const {
    if (place_ == ErrorLogPlace::BesideProgram) return folder();
    const QString logFolder = stateHome() + QStringLiteral("/orvinta");
    // Made as the XDG rules ask, for the user alone. Should this fail, writing the log fails
    // too, and the closing report says why.
    if (!QFileInfo::exists(logFolder) && QDir().mkpath(logFolder)) {
        QFile::setPermissions(logFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return QDir::toNativeSeparators(logFolder);
}

QString RunningApplication::title() const {
    return QCoreApplication::applicationName();
}

}  // namespace platform
