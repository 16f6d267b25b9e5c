/*
 * Fills in the environment variables that Qt reads while its application object is constructed,
 * which works because environment_ is declared before application_ and so is built first.
 */
#include "bench_application.h"

#include <cstdlib>

#include <QFile>
#include <QGuiApplication>

namespace bench {

BenchApplication::Environment::Environment() {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("XDG_RUNTIME_DIR") && runtimeFolder.isValid()) {
        // Owner-only access, mode 0700, is what the XDG specification demands of a runtime folder.
        QFile::setPermissions(runtimeFolder.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder.path()).constData(), 1);
    }
}

BenchApplication::BenchApplication(int& argc, char** argv) : application_(argc, argv) {
    QApplication::setApplicationName(QStringLiteral("Orvinta"));
}

QString BenchApplication::platformName() const {
    return QGuiApplication::platformName();
}

}  // namespace bench
