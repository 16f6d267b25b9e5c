// The command line of orvinta-count: what it is asked to count and how to report it.
#pragma once

#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

#include <QString>

#include "imaging/check.h"
#include "reports/report_kind.h"
#include "rules/acceptance_rules.h"
#include "walk/shard.h"

namespace cli {

// What a folder's row of a folders report counts: its own files, or also its sub-tree's.
enum class TotalsKind { Own, Tree };
enum class ProgressChoice { Auto, Always, Never };

struct Options {
    std::vector<QString> paths;  // the FOLDER operands, as file names (lossless)
    bool recursive = false;
    bool oneFileSystem = false;
    std::optional<QString> filesFrom;  // "-" for standard input
    bool nullSeparated = false;
    std::size_t jobs = 0;  // 0: the engine's choice
    ReportKind report = ReportKind::Folders;
    bool reportGiven = false;  // --report was given (a merge takes its shards' kind otherwise)
    ReportFormat format = ReportFormat::Text;
    imaging::Check check = imaging::Check::Count;
    imaging::DecodeLimits decodeLimits;  // with Check::Decode
    std::optional<QString> logFile;
    std::vector<Rule> rules;   // what each file must meet to be accepted
    bool logRejected = false;  // also log the rejected files with --log
    ProgressChoice progress = ProgressChoice::Auto;
    bool quiet = false;
    std::optional<QString> output;  // -o: the report's file instead of standard output
    bool csvBom = false;
    bool header = true;  // --no-header: false
    bool summarize = false;
    TotalsKind totals = TotalsKind::Own;
    std::optional<int> maxDepth;       // rows at most this deep; deeper folders in their ancestor's
    std::vector<QByteArray> excluded;  // --exclude: globs on sub-folders' names (bytes)
    std::vector<QString> excludeFrom;  // --exclude-from: files of such globs
    bool list = false;                 // print the paths to count instead of counting
    bool listNullEnded = false;        // -z
    bool verifyWithoutCheck = false;   // --verify given bare (a "decode" operand may be meant)
    bool trace = false;                // what the engine chooses, and why, on standard error
    std::optional<Shard> shard;        // count only this shard's folders and paths
    bool merge = false;                // the paths are shards' reports, to check and merge
    // What tells the reports of one split count from another's: set by the count from runKey(),
    // once the globs of --exclude-from are read.
    QByteArray runKey;
};

// What the command line asks for besides a count.
enum class Request { Help, Version };

// A wrong command line: the text that names what is wrong, without the program's name.
struct UsageError {
    QString message;
};

using ParsedCommandLine = std::variant<Options, Request, UsageError>;

// Reads the arguments after the program's name, GNU style: options and operands in any order,
// "--" ending the options, short options grouped ("-rx", "-j4"), long ones with "=VALUE" or the
// next argument, and any unambiguous start of a long option's name. --help and --version win
// over everything after them only when the whole line is valid. The arguments are the system's
// bytes, so an operand keeps every byte of its name.
ParsedCommandLine parseCommandLine(const std::vector<QByteArray>& arguments);

// The text that --help prints.
QString helpText();

}  // namespace cli
