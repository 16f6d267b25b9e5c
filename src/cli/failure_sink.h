// Where orvinta-count's failures go: each named on standard error as "orvinta-count: PATH:
// REASON" (unless quiet), and with --log appended to its file as the window's error log line.
#pragma once

#include <QString>
#include <QStringList>

#include "cli/options.h"

namespace cli {

class Console;

class FailureSink {
public:
    // console: where the lines for standard error go; must outlive the sink.
    FailureSink(const Options& options, Console& console) : options_(options), console_(console) {}

    // The file or folder at path could not be counted, for reason.
    void failed(const QString& path, const QString& reason);

    // The counted file at path was rejected by the acceptance rules, for reasons: each named on
    // standard error as "orvinta-count: PATH: rejected: REASON", and with --log-rejected in the
    // log.
    void rejected(const QString& path, const QStringList& reasons);

    // A page of the counted file at path was not checked, for reason (a limit of this build, no
    // failure): named on standard error as "orvinta-count: PATH: not checked: REASON".
    void notChecked(const QString& path, const QString& reason);

    // Whether anything failed.
    bool anyFailure() const { return anyFailure_; }
    // Whether something failed for want of memory: the count is then not whole for want of the
    // system, not for its files.
    bool anyWantOfMemory() const { return anyWantOfMemory_; }
    // Whether a file was rejected.
    bool anyRejected() const { return anyRejected_; }
    // Whether a line could not be written to --log's file.
    bool logFailed() const { return logFailed_; }

private:
    const Options& options_;
    Console& console_;
    // Appends the window's log line for path to --log's file, when there is one.
    void log(const QString& path);

    bool anyFailure_ = false;
    bool anyWantOfMemory_ = false;
    bool anyRejected_ = false;
    bool logFailed_ = false;
};

}  // namespace cli
