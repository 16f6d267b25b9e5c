// orvinta-count: counts the TIFF files in folders and trees and the pages in them, for scripts
// and reports, with the window's rules.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <new>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QString>

#include "cli/count_command.h"
#include "cli/keeper.h"
#include "cli/merge_command.h"
#include "cli/options.h"
#include "cli/stop_signals.h"
#include "imaging/page_decode.h"
#include "reports/name_forms.h"
#include "reports/whole_write.h"
#include "system/process_limits.h"
#include "version.h"

namespace {

void print(int descriptor, const QByteArray& text) {
    cli::writeWhole(descriptor, text.constData(), static_cast<std::size_t>(text.size()));
}

// The status of a count or a merge once standard output is closed: a file there on a file system
// that writes back late (NFS) tells of a full disk or quota only at its close, and the report is
// then not whole. Standard output is the program's own by then; one closed already is no failure.
int closingStandardOutput(int status, bool quiet) {
    if (::close(STDOUT_FILENO) == 0) return status;
    const int failure = errno;
    if (failure == EBADF) return status;
    if (!quiet) {
        print(STDERR_FILENO,
              "orvinta-count: " + cli::readableName(cli::writeError(failure)) + '\n');
    }
    return status == cli::kExitCounted || status == cli::kExitFailures ? cli::kExitReportIncomplete
                                                                       : status;
}

// Under a sanitizer the program ends the long way, so that the checks made at its end (leaks,
// races among the threads ending) still run.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kEndsTheLongWay = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kEndsTheLongWay = true;
#else
constexpr bool kEndsTheLongWay = false;
#endif
#else
constexpr bool kEndsTheLongWay = false;
#endif

#if defined(__SANITIZE_THREAD__)
constexpr bool kUnderThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif
#else
constexpr bool kUnderThreadSanitizer = false;
#endif

// How long the keeper waits, after SIGINT or SIGTERM, for a count that does not end.
constexpr auto kKeeperGrace = std::chrono::seconds(3);

// Under a low limit of memory (ulimit -v): a message and a status, never an abort. The rows
// written are whole; -o's file stays as it was.
[[noreturn]] void endForWantOfMemory() {
    constexpr char kLine[] =
        "orvinta-count: not enough memory: the count ended before its end, the rest was not "
        "counted\n";
    cli::writeWhole(STDERR_FILENO, kLine, sizeof kLine - 1);
    std::_Exit(cli::kExitReportIncomplete);
}

int runCommand(int argc, char* argv[]) {
    std::vector<QByteArray> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    const cli::ParsedCommandLine parsed = cli::parseCommandLine(arguments);
    if (const auto* usage = std::get_if<cli::UsageError>(&parsed)) {
        print(STDERR_FILENO, "orvinta-count: " + usage->message.toUtf8() +
                                 "\nTry 'orvinta-count --help' for more information.\n");
        return cli::kExitUsage;
    }
    if (const auto* request = std::get_if<cli::Request>(&parsed)) {
        print(STDOUT_FILENO,
              *request == cli::Request::Help
                  ? cli::helpText().toUtf8()
                  : QByteArray("orvinta-count (Orvinta) ") + orvinta::kVersion + '\n');
        return cli::kExitCounted;
    }

    const auto& options = std::get<cli::Options>(parsed);
    if (options.merge) {
        // A merge tells every failure, -q or not.
        return closingStandardOutput(cli::mergeReports(options, {STDOUT_FILENO, STDERR_FILENO}),
                                     false);
    }
    // A workbook is no text for a terminal.
    if (options.format == cli::ReportFormat::Xlsx && !options.output && !options.list &&
        ::isatty(STDOUT_FILENO)) {
        print(STDERR_FILENO,
              "orvinta-count: --format=xlsx writes a file: name it with -o FILE, or redirect "
              "standard output\nTry 'orvinta-count --help' for more information.\n");
        return cli::kExitUsage;
    }
    // A share that stops answering keeps the count's process from ending: the shell waits for a
    // keeper instead, which ends a few seconds after SIGINT or SIGTERM whatever the count waits
    // on. (ThreadSanitizer takes no fork of its process.)
    if (!kUnderThreadSanitizer) cli::countInAChildProcess(kKeeperGrace, options.quiet);
    imaging::boundJpegMemory();
    cli::CountCommand command(options, {STDOUT_FILENO, STDERR_FILENO});
    // Everything has been written with write(2) by then, so nothing is left to flush but what
    // the file system holds of standard output (-o's file is closed already); the listing and
    // counting threads, idle, end with the process.
    if (!kEndsTheLongWay) {
        command.whenComplete([quiet = options.quiet](int status) {
            std::_Exit(closingStandardOutput(status, quiet));
        });
    }
    int status = 0;
    try {
        // Before any other thread, so that every thread leaves the two signals to this one.
        cli::StopSignals stopSignals([&command](int signal) { command.interrupt(signal); });
        status = command.run();
    } catch (const std::bad_alloc&) {
        // Here, with the command still there: its threads may be reading it.
        endForWantOfMemory();
    }
    // A listing may still be under way in a thread (a slow share, a pipe of paths): what was
    // counted has been written, so the program ends without waiting for it.
    if (command.endedEarly()) std::_Exit(status);
    return closingStandardOutput(status, options.quiet);
}

}  // namespace

int main(int argc, char* argv[]) {
    // Before any thread.
    platform::fitThreadsToAddressLimit();
    try {
        return runCommand(argc, argv);
    } catch (const std::bad_alloc&) {
        endForWantOfMemory();
    }
}
