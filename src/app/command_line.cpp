#include "app/command_line.h"

#include <cstddef>
#include <cstdio>
#include <string_view>

#include <QByteArray>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include "system/error.h"
#include "system/file_name.h"
#include "system/named_folder.h"

namespace app {
namespace {

// Written out rather than taken from QCommandLineParser::helpText(), which names the program
// only once an application object exists.
constexpr char kHelp[] =
    "Usage: Orvinta [options] [FOLDER]\n"
    "Counts the TIFF files in a folder and the pages in them: choose a folder, press\n"
    "\"Count 'em!\", and every file that cannot be read is named in errors.txt.\n"
    "\n"
    "Arguments:\n"
    "  FOLDER         The folder to start with, chosen as if in \"Choose a folder...\".\n"
    "\n"
    "Options:\n"
    "  -h, --help     Displays this help and exits.\n"
    "  -v, --version  Displays the version and exits.\n"
    "There are no other options.\n";

void print(std::FILE* stream, const QByteArray& text) {
    std::fputs(text.constData(), stream);
    std::fflush(stream);
}

void print(std::FILE* stream, const QString& text) {
    print(stream, text.toLocal8Bit());
}

// A name from the command line as its own bytes, except that a control character (an escape
// sequence, a line break) shows as "?" rather than acting on the terminal.
QByteArray printable(const QString& name) {
    QByteArray bytes = platform::encodeFileName(name);
    for (char& byte : bytes) {
        if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) byte = '?';
    }
    return bytes;
}

int usageError(const QByteArray& problem) {
    print(stderr, "Orvinta: " + problem + "\nTry 'Orvinta --help' for more information.\n");
    return kExitUsage;
}

}  // namespace

CommandLine readCommandLine(int argc, char* argv[]) {
    // Each argument as its bytes, so that a FOLDER whose name is not UTF-8 stays itself.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << platform::decodeFileName(argv[i]);

    QCommandLineParser parser;
    // "-platform" is one unknown option, not the letters p, l, a, ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);

    if (!parser.parse(arguments)) return {usageError(printable(parser.errorText())), {}};
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        return {usageError("Unexpected argument '" + printable(positional[1]) +
                           "': there is one FOLDER at most."),
                {}};
    }
    if (parser.isSet(help)) {
        print(stdout, QByteArray(kHelp));
        return {kExitDone, {}};
    }
    if (parser.isSet(version)) {
        print(stdout, QCoreApplication::applicationName() + QLatin1Char(' ') +
                          QCoreApplication::applicationVersion() + QLatin1Char('\n'));
        return {kExitDone, {}};
    }
    if (positional.isEmpty()) return {};
    platform::NamedFolder folder = platform::nameFolder(platform::encodeFileName(positional[0]));
    if (folder.failure != 0) {
        return {usageError("cannot open the folder '" + printable(positional[0]) +
                           "': " + platform::systemReason(folder.failure).toLocal8Bit()),
                {}};
    }
    return {std::nullopt, std::move(folder.path)};
}

void printProblem(const QString& problem) {
    print(stderr, QStringLiteral("Orvinta: %1.\n").arg(problem));
}

}  // namespace app
