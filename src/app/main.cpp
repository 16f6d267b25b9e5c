// Orvinta: counts the TIFF files in a folder and the pages in them.
#include <QApplication>
#include <QCoreApplication>

#include "app/command_line.h"
#include "app/qt_translations.h"
#include "display/display_check.h"
#include "system/termination_request.h"
#include "version.h"
#include "window/form1.h"

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("Orvinta"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(orvinta::kVersion));
    QCoreApplication::setOrganizationName(QStringLiteral("Kelvaro Software & Services"));
    // Before the application object, which would need a display for --help too, and would
    // abort the program without one.
    const app::CommandLine commandLine = app::readCommandLine(argc, argv);
    if (commandLine.exitStatus) return *commandLine.exitStatus;
    if (const auto problem = platform::missingDisplay()) {
        app::printProblem(*problem);
        return app::kExitNoDisplay;
    }

    // The command line is read: Qt sees the program's name alone, so that a FOLDER after "--"
    // is never one of Qt's own options (-style, -reverse ...).
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    app::installQtTranslations(application);

    window::Form1 form1;
    if (commandLine.folder) form1.chooseFolder(*commandLine.folder);
    // A logout, `kill`, Ctrl+C or a closed terminal ends the program as a close of its window
    // does, and ends it also while a box or the folder dialog is open.
    platform::TerminationRequest termination;
    QObject::connect(&termination, &platform::TerminationRequest::requested, &form1, [&form1] {
        form1.close();
        QCoreApplication::exit(0);
    });

    form1.show();
    return application.exec();
}
