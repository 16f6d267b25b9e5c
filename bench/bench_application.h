// The QApplication of a benchmark that drives the window: headless (offscreen) unless the
// caller chose a platform, with a private runtime folder when the session has none, so that Qt
// has nothing to warn about.
#pragma once

#include <QApplication>
#include <QString>
#include <QTemporaryDir>

namespace bench {

class BenchApplication {
public:
    // Sets up the environment, then the application named "Orvinta"; argc and argv must outlive
    // it.
    BenchApplication(int& argc, char** argv);

    // The window system in use: "offscreen", or "xcb" on an X server.
    QString platformName() const;

private:
    // What the application reads at its start, so it comes first.
    struct Environment {
        Environment();
        QTemporaryDir runtimeFolder;
    };

    Environment environment_;
    QApplication application_;
};

}  // namespace bench
