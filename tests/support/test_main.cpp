// The main of every test program: a private home, a headless QApplication before GoogleTest
// starts.
#include <cstdlib>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void setFolder(const char* variable, const QString& folder) {
    setenv(variable, QFile::encodeName(folder).constData(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Nothing a test starts (a dialog, the window, an installed program's log) may write into
    // the real user's home: each test program has a home and XDG folders of its own.
    QTemporaryDir home;
    if (!home.isValid()) return EXIT_FAILURE;
    setFolder("HOME", home.path());
    setFolder("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")));
    setFolder("XDG_STATE_HOME", home.filePath(QStringLiteral(".local/state")));
    setFolder("XDG_DATA_HOME", home.filePath(QStringLiteral(".local/share")));
    setFolder("XDG_CACHE_HOME", home.filePath(QStringLiteral(".cache")));
    // Qt warns on every start where a desktop session has not set this; tests have none.
    QTemporaryDir runtimeDir;
    if (!std::getenv("XDG_RUNTIME_DIR") && runtimeDir.isValid()) {
        QFile::setPermissions(runtimeDir.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setFolder("XDG_RUNTIME_DIR", runtimeDir.path());
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvinta"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
