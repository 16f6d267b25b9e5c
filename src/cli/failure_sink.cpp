/*
 * Prints failures, rejections and unchecked pages through the console, logs paths as the options
 * ask, and sets the flags that later help decide the exit status.
 */
#include "cli/failure_sink.h"

#include "cli/console.h"
#include "error_log/error_log_line.h"
#include "reports/name_forms.h"
#include "system/error.h"
#include "system/line_appender.h"

namespace cli {

void FailureSink::failed(const QString& path, const QString& reason) {
    anyFailure_ = true;
    // Want of memory is told from the reason's text alone.
    if (platform::isNotEnoughMemory(reason)) anyWantOfMemory_ = true;
    if (!options_.quiet)
        console_.printLine("orvinta-count: " + readableName(path) + ": " + readableName(reason));
    log(path);
}

void FailureSink::rejected(const QString& path, const QStringList& reasons) {
    anyRejected_ = true;
    if (!options_.quiet) {
        for (const QString& reason : reasons)
            console_.printLine("orvinta-count: " + readableName(path) +
                               ": rejected: " + readableName(reason));
    }
    // Once a file: three reasons print three lines but log one path.
    if (options_.logRejected) log(path);
}

// Sets no flag and logs nothing, so the exit status is unaffected.
void FailureSink::notChecked(const QString& path, const QString& reason) {
    if (!options_.quiet)
        console_.printLine("orvinta-count: " + readableName(path) +
                           ": not checked: " + readableName(reason));
}

void FailureSink::log(const QString& path) {
    if (!options_.logFile) return;
    try {
        platform::appendLine(*options_.logFile, run::errorLogLine(path));
    } catch (const platform::Error& error) {
        // Only the first failed append is named; later paths are still tried.
        if (!logFailed_ && !options_.quiet)
            console_.printLine("orvinta-count: " + readableName(error.reason()));
        logFailed_ = true;
    }
}

}  // namespace cli
