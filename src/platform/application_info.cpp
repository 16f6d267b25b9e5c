/*
 * Asks QCoreApplication at each call, so the application object must exist before folder() is
 * used.
 */
#include "platform/application_info.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {

QString RunningApplication::folder() const {
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

QString RunningApplication::title() const {
    return QCoreApplication::applicationName();
}

}  // namespace platform
