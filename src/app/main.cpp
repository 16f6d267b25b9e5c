// Orvinta: counts the TIFF files in a folder and the pages in them.
#include <cstddef>

#include <QApplication>
#include <QCoreApplication>

#include "app/command_line.h"
#include "app/qt_translations.h"
#include "display/display_check.h"
#include "system/process_limits.h"
#include "system/termination_request.h"
#include "version.h"
#include "window/form1.h"

namespace {

// What the window needs beyond what the program holds when it starts, measured with a margin: Qt
// opens about 9 files at its start (its plugins, its event loop's pipes, the display's
// connection) and a count one more for each file counted ahead; Qt starts up to 3 threads and
// maps its plugins and fonts, and stopped with 10 MiB of address space to spare, not with 60.
constexpr platform::StartNeeds kWindowNeeds{
    .descriptors = 16, .memoryBytes = std::size_t{64} << 20, .threads = 4};

}  // namespace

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
    // Qt stops the program (a trap, a hang) when it cannot open its files or start its threads.
    if (const auto problem = platform::unmetStartNeeds(kWindowNeeds)) {
        app::printProblem(QStringLiteral("the window cannot start: %1").arg(*problem));
        return app::kExitCannotStart;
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
