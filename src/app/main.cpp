// Orvinta: counts the TIFF files in a folder and the pages in them.
#include <QApplication>
#include <QCoreApplication>

#include "app/command_line.h"
#include "app/qt_translations.h"
#include "app/version.h"
#include "platform/termination_request.h"
#include "window/form1.h"

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("Orvinta"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(app::kVersion));
    QCoreApplication::setOrganizationName(QStringLiteral("Kelvaro Software & Services"));
    // Before the application object, which would need a display for --help too.
    if (const auto status = app::handleCommandLine(argc, argv)) return *status;

    QApplication application(argc, argv);
    app::installQtTranslations(application);

    window::Form1 form1;
    // A logout or `kill` ends the program as a close of its window does, and ends it also while
    // a box or the folder dialog is open.
    platform::TerminationRequest termination;
    QObject::connect(&termination, &platform::TerminationRequest::requested, &form1, [&form1] {
        form1.close();
        QCoreApplication::exit(0);
    });

    form1.show();
    return application.exec();
}
