/*
 * Turns the raw argument list into one of three results: the filled-in options, a request for the
 * help or the version, or the message of a usage error. A single left-to-right pass sorts operands
 * from options; long and short forms are looked up in one table and meet in a common step that
 * stores the value. A non-empty error text is the shared signal that stops the pass, so the
 * message the user sees is about the first thing that went wrong. Rules between options are tested
 * after the pass, which lets them be given in any order. The help is separate, hand-written text
 * that has to be kept in step with the table.
 */
#include "cli/options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>

#include <QFile>
#include <QStringList>

#include "system/file_name.h"

namespace cli {
namespace {

// Optional means a value joined with '=' in the long form; the next argument is not taken for it.
// The short form has no such case: parseShort treats whatever is not None as needing a value,
// which holds as long as no Optional entry has a letter.
enum class Argument { None, Required, Optional };

// Links a row of kOptions to the code that stores it. A new id needs its row and also a case in
// applyFlag, applyKeyword, applyFileName or the switch of apply; without one, the default there
// accepts the option and does nothing with it.
enum class Id {
    Recursive,
    OneFileSystem,
    FilesFrom,
    Null,
    Jobs,
    Report,
    Format,
    Verify,
    MaxPixels,
    Log,
    Require,
    RequireFile,
    LogRejected,
    Progress,
    NoProgress,
    Quiet,
    Trace,
    Help,
    Version,
    VersionLetter,  // -v, the window's letter for the version
    Output,
    CsvBom,
    NoHeader,
    Summarize,
    Totals,
    MaxDepth,
    Exclude,
    ExcludeFrom,
    List,
    Print0,
    Shard,
    Merge,
};

// name is null for an option that has a letter alone, so code that walks the table must test it
// before making a string of it, as findLong does.
struct OptionDefinition {
    Id id;
    const char* name;  // the long name
    char shortName;    // 0 for none
    Argument argument;
};

// Long names must differ, and so must letters; the order of the rows does not matter. Adding a
// name can break abbreviations that worked before, since findLong accepts a prefix only while one
// name begins with it. The letter '0' of --null is the character, not the 0 that stands for no
// letter.
constexpr std::array kOptions{
    OptionDefinition{Id::Recursive, "recursive", 'r', Argument::None},
    OptionDefinition{Id::OneFileSystem, "one-file-system", 'x', Argument::None},
    OptionDefinition{Id::FilesFrom, "files-from", 0, Argument::Required},
    OptionDefinition{Id::Null, "null", '0', Argument::None},
    OptionDefinition{Id::Jobs, "jobs", 'j', Argument::Required},
    OptionDefinition{Id::Report, "report", 0, Argument::Required},
    OptionDefinition{Id::Format, "format", 0, Argument::Required},
    OptionDefinition{Id::Verify, "verify", 0, Argument::Optional},
    OptionDefinition{Id::MaxPixels, "max-pixels", 0, Argument::Required},
    OptionDefinition{Id::Log, "log", 0, Argument::Required},
    OptionDefinition{Id::Require, "require", 0, Argument::Required},
    OptionDefinition{Id::RequireFile, "require-file", 0, Argument::Required},
    OptionDefinition{Id::LogRejected, "log-rejected", 0, Argument::None},
    OptionDefinition{Id::Progress, "progress", 0, Argument::None},
    OptionDefinition{Id::NoProgress, "no-progress", 0, Argument::None},
    OptionDefinition{Id::Quiet, "quiet", 'q', Argument::None},
    OptionDefinition{Id::Trace, "trace", 0, Argument::None},
    OptionDefinition{Id::Help, "help", 'h', Argument::None},
    OptionDefinition{Id::Version, "version", 'V', Argument::None},
    OptionDefinition{Id::VersionLetter, nullptr, 'v', Argument::None},
    OptionDefinition{Id::Output, "output", 'o', Argument::Required},
    OptionDefinition{Id::CsvBom, "csv-bom", 0, Argument::None},
    OptionDefinition{Id::NoHeader, "no-header", 0, Argument::None},
    OptionDefinition{Id::Summarize, "summarize", 's', Argument::None},
    OptionDefinition{Id::Totals, "totals", 0, Argument::Required},
    OptionDefinition{Id::MaxDepth, "max-depth", 'd', Argument::Required},
    OptionDefinition{Id::Exclude, "exclude", 0, Argument::Required},
    OptionDefinition{Id::ExcludeFrom, "exclude-from", 0, Argument::Required},
    OptionDefinition{Id::List, "list", 0, Argument::None},
    OptionDefinition{Id::Print0, "print0", 'z', Argument::None},
    OptionDefinition{Id::Shard, "shard", 0, Argument::Required},
    OptionDefinition{Id::Merge, "merge", 0, Argument::None},
};

// The largest -j accepted: far beyond what any disk or share serves at once.
constexpr std::size_t kMaxJobs = 1024;
// The largest --max-depth accepted: deeper than any tree a path can reach.
constexpr std::size_t kMaxDepth = 1 << 20;
// The bounds of a --require-file: far beyond any rule, and its rules held in a few MiB.
constexpr qsizetype kLongestRuleLine = 4096;
constexpr qsizetype kLargestRuleFile = qsizetype{1} << 20;

// Operands, option values and the pieces of the command line quoted in messages go through this
// one decoding, so that a file name is read the same way wherever it is given.
QString text(std::string_view bytes) {
    return platform::decodeFileName(bytes);
}

// One of the words a keyword option takes, GNU's way of naming a wrong one.
template <typename Value, std::size_t N>
std::optional<Value> keyword(const QString& value, const char* option,
                             const std::array<std::pair<const char*, Value>, N>& words,
                             QString& error) {
    // Gathers the words passed over so far; the list is complete exactly when none matched, which
    // is when the message needs it. The comparison is exact: "CSV" or "js" is refused for
    // --format, although option names may be shortened.
    QStringList valid;
    for (const auto& [word, result] : words) {
        if (value == QLatin1String(word)) return result;
        valid << QStringLiteral("'%1'").arg(QLatin1String(word));
    }
    // One arg call with three values fills the places in a single pass, so a '%2' typed by the
    // user inside value is shown as typed and not replaced.
    error = QStringLiteral("invalid argument '%1' for '--%2'\nValid arguments are: %3.")
                .arg(value, QLatin1String(option), valid.join(QStringLiteral(", ")));
    // The caller must leave its member alone on nullopt; error is already set and ends the parse.
    return std::nullopt;
}

// Good for one parse: options_, request_ and error_ gather as it runs and are not reset. The
// setters report failure through error_ and not through their return values.
class Parser {
public:
    explicit Parser(const std::vector<QByteArray>& arguments) : arguments_(arguments) {}

    // Example: "-rj4", "a", "--", "-b" sets recursive and 4 jobs, and gives the paths "a" and
    // "-b".
    ParsedCommandLine parse() {
        bool operandsOnly = false;
        // The loop has no step of its own, because parseLong and parseShort also move next_ when
        // they take the following argument as a value.
        for (next_ = 0; next_ < arguments_.size() && error_.isEmpty();) {
            const QByteArray& argument = arguments_[next_++];
            const std::string_view view(argument.constData(),
                                        static_cast<std::size_t>(argument.size()));
            // A lone "-" is an operand, the name of standard input, and so is an empty argument,
            // as it does not start with a dash. Operands may stand between options.
            if (operandsOnly || view == "-" || !view.starts_with('-')) {
                options_.paths.push_back(text(view));
            } else if (view == "--") {
                // The "--" itself is dropped. A second one is kept as a path, because operandsOnly
                // is tested first.
                operandsOnly = true;
            } else if (view.starts_with("--")) {
                parseLong(view.substr(2));
            } else {
                parseShort(view.substr(1));
            }
        }
        // These wait until the whole line is read, since an option that makes an earlier one wrong
        // may come last. The second check runs only if the first found nothing, and so cannot
        // replace its message.
        if (error_.isEmpty()) checkCombinations();
        if (error_.isEmpty()) checkMerge();
        // An error outranks a request: "--help --bogus" is a usage error in either order. A
        // request in turn outranks the options, so paths given beside --help are not returned.
        if (!error_.isEmpty()) return UsageError{error_};
        if (request_) return *request_;
        return options_;
    }

private:
    // Options that make no sense together, as du and GNU tools refuse them.
    void checkCombinations() {
        // has_value matters here: a depth of 0 is still a request for rows of folders.
        // --totals=own is not, so it passes with whatever report is chosen.
        const bool rowsOfFolders = options_.summarize || options_.totals == TotalsKind::Tree ||
                                   options_.maxDepth.has_value();
        if (options_.summarize && options_.totals == TotalsKind::Tree) {
            error_ = QStringLiteral("cannot both summarize and give tree totals");
        } else if (options_.summarize && options_.maxDepth.value_or(0) != 0) {
            // A depth of 0 does not get here, since it asks for the same rows as --summarize: "-s
            // -d 0" is accepted and "-s -d 2" refused.
            error_ = QStringLiteral("cannot both summarize and give rows to a depth");
        } else if (rowsOfFolders && options_.report != ReportKind::Folders &&
                   options_.report != ReportKind::Paper) {
            error_ = QStringLiteral(
                "--summarize, --totals and --max-depth are for "
                "--report=folders and --report=paper");
        } else if (options_.format == ReportFormat::Html && options_.report != ReportKind::Paper &&
                   (options_.reportGiven || !options_.merge)) {
            // With --merge and no --report, html is let through, as the report kind held in the
            // options is then just the default and not the user's choice. "--merge --report=files
            // --format=html" is still refused.
            error_ = QStringLiteral("--format=html is for --report=paper");
        } else if (options_.format == ReportFormat::Html && options_.shard) {
            // A page is for a person: the shards' reports are read back by a merge.
            error_ = QStringLiteral(
                "--format=html makes no shard's report: write the shards in csv or json and "
                "--merge them with --format=html");
        } else if (options_.csvBom && options_.format != ReportFormat::Csv) {
            error_ = QStringLiteral("--csv-bom is for --format=csv");
        } else if (options_.listNullEnded && !options_.list) {
            error_ = QStringLiteral(
                "-z, --print0 is for --list (a list read with "
                "--files-from ends its paths with NUL with -0)");
        }
    }

    // A file name option given as "": never a file, and better refused before a count than
    // failing after it.
    bool nonEmpty(const OptionDefinition& definition, const QString& value) {
        // Callers store the value only on true, so an empty name such as the one in "--output="
        // does not reach the options.
        if (!value.isEmpty()) return true;
        error_ = QStringLiteral("option '--%1' requires a file name, not ''")
                     .arg(QLatin1String(definition.name));
        return false;
    }

    // Takes the argument without its two dashes. The first '=' ends the name and later ones belong
    // to the value: "exclude=a=b" gives the name "exclude" and the value "a=b".
    void parseLong(std::string_view body) {
        const std::size_t equals = body.find('=');
        // Without an '=', equals is npos and substr yields the whole body.
        const std::string_view name = body.substr(0, equals);
        const OptionDefinition* definition = findLong(name);
        if (!definition) return;
        // Empty optional and empty string differ: "--verify" has no value and picks the default
        // check, while "--verify=" has an empty one, which is refused as an unknown word.
        std::optional<QString> value;
        if (equals != std::string_view::npos) {
            if (definition->argument == Argument::None) {
                error_ = QStringLiteral("option '--%1' doesn't allow an argument")
                             .arg(QLatin1String(definition->name));
                return;
            }
            value = text(body.substr(equals + 1));
        } else if (definition->argument == Argument::Required) {
            // next_ already points past this option, so the argument it names is the value,
            // whatever it looks like: "--output --merge" writes to a file called "--merge" and
            // merges nothing.
            if (next_ == arguments_.size()) {
                error_ = QStringLiteral("option '--%1' requires an argument")
                             .arg(QLatin1String(definition->name));
                return;
            }
            value = text(std::string_view(arguments_[next_].constData(),
                                          static_cast<std::size_t>(arguments_[next_].size())));
            // Steps over the value, which parse would otherwise read again as an operand or an
            // option.
            ++next_;
        }
        apply(*definition, value);
    }

    // The option whose long name is name or starts with it, when only one does.
    const OptionDefinition* findLong(std::string_view name) {
        // "--rec" finds --recursive; "--ver" begins both --verify and --version and is ambiguous.
        // On failure the result is null and error_ is set, so the caller just returns.
        const OptionDefinition* found = nullptr;
        int candidates = 0;
        for (const OptionDefinition& definition : kOptions) {
            if (!definition.name) continue;
            const std::string_view full(definition.name);
            // A full name wins at once over longer names that begin with it. Without this,
            // "--require" would be ambiguous because of --require-file, and "--log" because of
            // --log-rejected.
            if (full == name) return &definition;
            // An empty name, as in "--=x", would be a prefix of every name; the test makes it
            // unrecognized instead of ambiguous.
            if (!name.empty() && full.starts_with(name)) {
                found = &definition;
                ++candidates;
            }
        }
        if (candidates == 1) return found;
        error_ = (candidates == 0 ? QStringLiteral("unrecognized option '--%1'")
                                  : QStringLiteral("option '--%1' is ambiguous"))
                     .arg(text(name));
        return nullptr;
    }

    // Takes the group without its dash. In "rj4" the r is a flag, so reading goes on; the j needs
    // a value, takes "4" and ends the group.
    void parseShort(std::string_view letters) {
        for (std::size_t i = 0; i < letters.size() && error_.isEmpty(); ++i) {
            const OptionDefinition* definition = nullptr;
            for (const OptionDefinition& candidate : kOptions) {
                // The test against 0 keeps a NUL in the argument from matching the options that
                // have no letter.
                if (candidate.shortName != 0 && candidate.shortName == letters[i])
                    definition = &candidate;
            }
            if (!definition) {
                error_ = QStringLiteral("invalid option -- '%1'").arg(text(letters.substr(i, 1)));
                return;
            }
            if (definition->argument == Argument::None) {
                apply(*definition, std::nullopt);
                continue;
            }
            // The rest of the group is the value ("-j4"), else the next argument ("-j 4").
            if (i + 1 < letters.size()) {
                // The value is taken as it stands, with no '=' removed: "-j=4" gives "=4", which
                // is refused as a number.
                apply(*definition, text(letters.substr(i + 1)));
            } else if (next_ < arguments_.size()) {
                const QByteArray& value = arguments_[next_++];
                apply(*definition, text(std::string_view(value.constData(),
                                                         static_cast<std::size_t>(value.size()))));
            } else {
                error_ = QStringLiteral("option requires an argument -- '%1'")
                             .arg(QLatin1Char(definition->shortName));
            }
            // An option with a value uses up the rest of its group, so no letters are left to
            // read.
            return;
        }
    }

    // Each helper answers whether the id was one of its own, not whether the value was good; a
    // refused value still gives true, with error_ set. The *value below relies on the two parsers:
    // they pass a value for each Required option or stop with an error before coming here.
    void apply(const OptionDefinition& definition, const std::optional<QString>& value) {
        if (applyFlag(definition.id) || applyKeyword(definition.id, value) ||
            applyFileName(definition, value))
            return;
        switch (definition.id) {
            case Id::Jobs:
                applyJobs(*value);
                break;
            case Id::MaxPixels:
                applyMaxPixels(*value);
                break;
            case Id::Require:
                // --require and --require-file hand the same rule list on, so the two can be mixed
                // on one command line.
                if (auto error = addRules(*value, options_.rules)) error_ = *error;
                break;
            case Id::RequireFile:
                applyRuleFile(*value);
                break;
            case Id::Help:
                // The first of --help and --version is kept. Reading goes on after it, which is
                // how a later mistake is still reported.
                if (!request_) request_ = Request::Help;
                break;
            case Id::Version:
            case Id::VersionLetter:
                if (!request_) request_ = Request::Version;
                break;
            case Id::MaxDepth:
                applyMaxDepth(*value);
                break;
            case Id::Exclude:
                // Turned back from text into the encoding of file names. The option may be
                // repeated, and the globs stay in the order given.
                options_.excluded.push_back(platform::encodeFileName(*value));
                break;
            case Id::Shard:
                options_.shard = parseShard(*value);
                if (!options_.shard)
                    error_ =
                        QStringLiteral("invalid shard '%1' (K/N, with 1 <= K <= N)").arg(*value);
                break;
            default:  // a flag, keyword or file name, applied above
                break;
        }
    }

    // An option without a value that sets a member: whether id is one.
    bool applyFlag(Id id) {
        // The value column is there for --no-header, which clears a member where the other flags
        // set one. Repeating a flag changes nothing.
        struct Flag {
            Id id;
            bool Options::*member;
            bool value;
        };
        static constexpr Flag kFlags[] = {
            {Id::Recursive, &Options::recursive, true},
            {Id::OneFileSystem, &Options::oneFileSystem, true},
            {Id::Null, &Options::nullSeparated, true},
            {Id::LogRejected, &Options::logRejected, true},
            {Id::Quiet, &Options::quiet, true},
            {Id::Trace, &Options::trace, true},
            {Id::CsvBom, &Options::csvBom, true},
            {Id::NoHeader, &Options::header, false},
            {Id::Summarize, &Options::summarize, true},
            {Id::List, &Options::list, true},
            {Id::Print0, &Options::listNullEnded, true},
            {Id::Merge, &Options::merge, true},
        };
        for (const Flag& flag : kFlags) {
            if (flag.id != id) continue;
            options_.*flag.member = flag.value;
            return true;
        }
        // Progress has a third state, neither always nor never, that stays when neither option is
        // given, so it does not fit the table of bools. When both are given, the last one counts.
        if (id != Id::Progress && id != Id::NoProgress) return false;
        options_.progress = id == Id::Progress ? ProgressChoice::Always : ProgressChoice::Never;
        return true;
    }

    // An option whose value is one of a few words: whether id is one.
    bool applyKeyword(Id id, const std::optional<QString>& value) {
        // A repeated option replaces the earlier value. After a wrong word the member keeps what
        // it held, and true is still returned so that apply does not look further.
        switch (id) {
            case Id::Report:
                if (auto kind = keyword(*value, "report",
                                        std::array{std::pair{"folders", ReportKind::Folders},
                                                   std::pair{"files", ReportKind::Files},
                                                   std::pair{"pages", ReportKind::Pages},
                                                   std::pair{"paper", ReportKind::Paper}},
                                        error_))
                    options_.report = *kind;
                // Tells "--report=folders" from no --report at all, which the kind alone cannot
                // show; checkCombinations needs it for --merge with --format=html.
                options_.reportGiven = true;
                return true;
            case Id::Format:
                if (auto format = keyword(*value, "format",
                                          std::array{std::pair{"text", ReportFormat::Text},
                                                     std::pair{"csv", ReportFormat::Csv},
                                                     std::pair{"json", ReportFormat::Json},
                                                     std::pair{"xlsx", ReportFormat::Xlsx},
                                                     std::pair{"html", ReportFormat::Html}},
                                          error_))
                    options_.format = *format;
                return true;
            case Id::Totals:
                if (auto totals = keyword(*value, "totals",
                                          std::array{std::pair{"own", TotalsKind::Own},
                                                     std::pair{"tree", TotalsKind::Tree}},
                                          error_))
                    options_.totals = *totals;
                return true;
            case Id::Verify:
                // Bare, it is the check of extents; with a value, the check it names.
                options_.verifyWithoutCheck = !value;
                // Tests whether a value was given, not whether it is empty. With "--verify
                // --verify=decode", the second sets verifyWithoutCheck back to false and the check
                // to decode.
                if (!value) {
                    options_.check = imaging::Check::Extents;
                } else if (auto check =
                               keyword(*value, "verify",
                                       std::array{std::pair{"extents", imaging::Check::Extents},
                                                  std::pair{"decode", imaging::Check::Decode}},
                                       error_)) {
                    options_.check = *check;
                }
                return true;
            default:
                return false;
        }
    }

    // An option whose value names a file: whether definition is one.
    bool applyFileName(const OptionDefinition& definition, const std::optional<QString>& value) {
        // Points at the one member to fill, so that the test for an empty name is written once.
        // These names are stored and not opened here, unlike that of --require-file.
        std::optional<QString>* member = nullptr;
        switch (definition.id) {
            case Id::FilesFrom:
                member = &options_.filesFrom;
                break;
            case Id::Log:
                member = &options_.logFile;
                break;
            case Id::Output:
                member = &options_.output;
                break;
            case Id::ExcludeFrom:
                // Repeats add up here, whereas a repeated --files-from, --log or --output replaces
                // the earlier name. Hence the return before the common store below.
                if (nonEmpty(definition, *value)) options_.excludeFrom.push_back(*value);
                return true;
            default:
                return false;
        }
        if (nonEmpty(definition, *value)) *member = *value;
        return true;
    }

    // --merge reads reports: what would choose what to count has no place beside it.
    void checkMerge() {
        // A row that sums a sub-tree would sum only the shard's own folders below it.
        if (options_.shard &&
            (options_.summarize || options_.totals == TotalsKind::Tree || options_.maxDepth)) {
            error_ = QStringLiteral(
                "--shard gives each folder's own files: --summarize, --totals=tree and "
                "--max-depth would sum a shard's part of a tree");
            return;
        }
        // The paths of a list fall to the shards one by one, so a folder's listed files may be
        // spread over several: each would take its own part's first page for the folder's.
        if (options_.shard && options_.filesFrom && comparesFolders(options_.rules)) {
            error_ = QStringLiteral(
                "--shard splits a --files-from list path by path: same-size or same-paper = "
                "folder would compare each shard's part of a folder on its own");
            return;
        }
        // Only the CSV and JSON Lines reports end with the shard line that a merge reads.
        if (options_.shard && !options_.merge && !options_.list &&
            (options_.format == ReportFormat::Text || options_.format == ReportFormat::Xlsx)) {
            // Html is not tested for, because checkCombinations has already refused it with
            // --shard. --list is let through as it prints paths and writes no report.
            error_ = QStringLiteral(
                "--shard writes a report for --merge: give --format=csv or --format=json (the "
                "merge writes the text or the workbook)");
            return;
        }
        // The rules above are about --shard and hold for a plain count too; those below need
        // --merge.
        if (!options_.merge) return;
        if (options_.shard) {
            // The format rule above skips a merge so that "--merge --shard=1/2" gets this message
            // and not advice about --format.
            error_ = QStringLiteral("--merge and --shard cannot be given together");
        } else if (options_.recursive || options_.oneFileSystem || options_.filesFrom ||
                   options_.check != imaging::Check::Count || options_.logFile ||
                   !options_.rules.empty() || options_.summarize ||
                   options_.totals == TotalsKind::Tree || options_.maxDepth ||
                   !options_.excluded.empty() || !options_.excludeFrom.empty() || options_.list) {
            // Count is the value of check when no --verify was given, so even a bare --verify
            // leads here. Options about the written report, such as --format, --output and
            // --no-header, are not refused.
            error_ = QStringLiteral(
                "--merge reads the reports of a split count; the options of the count belong on "
                "its shards");
        } else if (options_.paths.empty()) {
            // A count without paths can fall back on the current folder; a merge has no such
            // default.
            error_ = QStringLiteral("--merge needs the reports to merge ('-': standard input)");
        }
    }

    // The file is read while the command line is parsed, so an unreadable file or a bad rule is a
    // usage error, found before any counting starts.
    void applyRuleFile(const QString& name) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            error_ =
                QStringLiteral("cannot read the rule file '%1': %2").arg(name, file.errorString());
            return;
        }
        // Read in pieces and bounded, so that an endless line (/dev/zero) or a huge file is
        // refused at once instead of filling the memory.
        QByteArray text;
        // Both counters live outside the read loop, so a line that runs over the edge of two
        // pieces is measured whole and the line number in the message, from 1, stays right.
        qsizetype line = 1;
        qsizetype lineLength = 0;
        char piece[64 * 1024];
        for (;;) {
            const qint64 got = file.read(piece, sizeof piece);
            if (got < 0) {
                error_ = QStringLiteral("cannot read the rule file '%1': %2")
                             .arg(name, file.errorString());
                return;
            }
            if (got == 0) break;
            for (qint64 i = 0; i < got; ++i) {
                if (piece[i] == '\n') {
                    ++line;
                    lineLength = 0;
                } else if (++lineLength > kLongestRuleLine) {
                    error_ = QStringLiteral("%1:%2: a line longer than %3 bytes, which no rule is")
                                 .arg(name)
                                 .arg(line)
                                 .arg(kLongestRuleLine);
                    return;
                }
            }
            // Tested before the append, so text does not grow past the limit. Sixteen full pieces
            // of 65536 bytes make exactly 1048576 and pass; one byte more is refused.
            if (text.size() + got > kLargestRuleFile) {
                error_ = QStringLiteral("%1: larger than %2 MiB, which no rule file is")
                             .arg(name)
                             .arg(kLargestRuleFile >> 20);
                return;
            }
            text.append(piece, static_cast<qsizetype>(got));
        }
        // The contents are read as UTF-8, not with the decoding of file names. name goes along
        // with them, and an error that comes back becomes the usage error.
        if (auto error = addRuleFile(name, QString::fromUtf8(text), options_.rules))
            error_ = *error;
    }

    // du's --max-depth: rows for the folders at most N levels below each FOLDER, so it walks
    // the tree.
    void applyMaxDepth(const QString& value) {
        // 0 is a valid depth, unlike a job count of 0.
        const std::optional<std::size_t> depth = decimal(value);
        if (!depth || *depth > kMaxDepth) {
            error_ = QStringLiteral("invalid maximum depth '%1'").arg(value);
            return;
        }
        // The bound of 1048576 tested above makes this narrowing to int lossless.
        options_.maxDepth = static_cast<int>(*depth);
        // Because of this, the order of -d and -r does not matter, and -d alone walks the tree.
        options_.recursive = true;
    }

    void applyJobs(const QString& value) {
        // 1 and 1024 are accepted, 0 and 1025 refused; on refusal the job count is left as it was.
        const std::optional<std::size_t> jobs = decimal(value);
        if (!jobs || *jobs == 0 || *jobs > kMaxJobs) {
            error_ =
                QStringLiteral("invalid number of jobs '%1' (1 to %2)").arg(value).arg(kMaxJobs);
            return;
        }
        options_.jobs = *jobs;
    }

    // A number in plain decimal digits, nothing before or after them.
    static std::optional<std::size_t> decimal(const QString& value) {
        const QByteArray digits = value.toLatin1();
        std::size_t number = 0;
        // from_chars skips no spaces and takes no plus sign, nor a minus for an unsigned type. It
        // stops at the first character that is not a digit, so "12x" shows up as an end short of
        // the last byte. A number too large comes back as an error, not wrapped around. Leading
        // zeros are fine: "007" is 7.
        const auto [end, failure] =
            std::from_chars(digits.constData(), digits.constData() + digits.size(), number);
        if (value.isEmpty() || failure != std::errc() || end != digits.constData() + digits.size())
            return std::nullopt;
        return number;
    }

    void applyMaxPixels(const QString& value) {
        const QByteArray digits = value.toLatin1();
        // Read into 64 bits and not through decimal, whose std::size_t may be narrower. The type's
        // own range is the sole upper limit; 0 is refused, as no page could meet it.
        std::uint64_t pixels = 0;
        const auto [end, failure] =
            std::from_chars(digits.constData(), digits.constData() + digits.size(), pixels);
        if (value.isEmpty() || failure != std::errc() ||
            end != digits.constData() + digits.size() || pixels == 0) {
            error_ =
                QStringLiteral("invalid number of pixels '%1' (a whole number above 0)").arg(value);
            return;
        }
        options_.decodeLimits.maxPixels = pixels;
    }

    // A reference, not a copy: the vector must outlive the parser and stay unchanged, because the
    // string views made while parsing point into its arrays.
    const std::vector<QByteArray>& arguments_;
    // Index of the first argument not yet read, shared by the loop and by the options that take a
    // value.
    std::size_t next_ = 0;
    Options options_;
    std::optional<Request> request_;
    // Empty means no error so far, so a setter that refuses a value must put some text here or the
    // refusal goes unnoticed.
    QString error_;
};

}  // namespace

ParsedCommandLine parseCommandLine(const std::vector<QByteArray>& arguments) {
    // The parser is a temporary that lives to the end of this statement, and what it returns holds
    // its own options or message.
    return Parser(arguments).parse();
}

QString helpText() {
    // Nothing here is derived from kOptions or the limits above, so a changed option, word or
    // default must be changed here as well. The pixel default can be checked: an A0 sheet, 841 by
    // 1189 mm, is about 39,732 by 56,173 pixels at 1,200 dpi, or some 2.23 billion, which stays
    // below 2,500,000,000.
    return QStringLiteral(
        "Usage: orvinta-count [OPTION]... [FOLDER]...\n"
        "Count the TIFF files in each FOLDER (the current folder by default) and the pages\n"
        "in them, as the Orvinta window counts a folder, and report them on standard output.\n"
        "\n"
        "What to count:\n"
        "  -r, --recursive        count sub-folders too, at any depth (hidden ones and\n"
        "                           links to folders left out)\n"
        "  -x, --one-file-system  stay on each FOLDER's file system\n"
        "      --exclude=GLOB     leave out the sub-folders whose names match GLOB\n"
        "      --exclude-from=FILE  leave out those matching a glob of FILE (one a line)\n"
        "      --files-from=FILE  also count each path named in FILE, one a line ('-':\n"
        "                           standard input): a folder as a FOLDER, a file\n"
        "                           whatever its name\n"
        "  -0, --null             the paths in FILE end with NUL, as find -print0 writes\n"
        "  -j, --jobs=N           count at most N files at once\n"
        "      --verify[=CHECK]   also check each page's data: 'extents' (the default:\n"
        "                           every strip or tile is there, inside the file) or\n"
        "                           'decode' (every strip or tile decodes)\n"
        "      --max-pixels=N     with --verify=decode, report a page of more than N\n"
        "                           pixels as too large to decode instead of decoding\n"
        "                           it (default 2500000000, an A0 page at 1,200 dpi)\n"
        "      --list             print the paths of the files that would be counted, in\n"
        "                           order, one a line, and count nothing\n"
        "  -z, --print0           end each path of --list with NUL instead\n"
        "Each file is counted once, however often it is named or reached.\n"
        "\n"
        "The report:\n"
        "      --report=KIND      'folders' (the default): a row per folder, with its own\n"
        "                           files; 'files': a row per file; 'pages': a row per\n"
        "                           image, with its size, resolution, paper, colour and\n"
        "                           compression; 'paper': a bill, a row per folder, paper\n"
        "                           size and colour with its files, pages and area, and a\n"
        "                           row of the files not counted\n"
        "  -s, --summarize        a row per FOLDER, with its whole tree under -r (folders,\n"
        "                           paper: a bill per batch, as -d and --totals too)\n"
        "  -d, --max-depth=N      rows for the folders N or fewer levels below a FOLDER,\n"
        "                           each row at N with its whole tree (implies -r)\n"
        "      --totals=tree      each folder's row also has its sub-tree's totals\n"
        "      --format=FORMAT    'text' (the default), 'csv' (RFC 4180, UTF-8), 'json'\n"
        "                           (JSON Lines), 'xlsx' (a workbook)\n"
        "                           or 'html' (a delivery report to read and print; paper)\n"
        "  -o, --output=FILE      write the report to FILE (an xlsx report needs one, or\n"
        "                           standard output that is not a terminal)\n"
        "      --csv-bom          begin a CSV report with a byte order mark\n"
        "      --no-header        leave out the header line of a CSV or text report\n"
        "      --log=FILE         append the window's line for each failure to FILE\n"
        "\n"
        "Acceptance:\n"
        "      --require=RULE[,RULE]...\n"
        "                         reject each counted file that breaks a RULE, such\n"
        "                           as 'resolution >= 300', 'colour = bilevel, grey',\n"
        "                           'bits = 1, 8', 'compression = none, lzw', 'paper = A4',\n"
        "                           'compression != jpeg', 'pages <= 500',\n"
        "                           'other-images = 0', 'same-size = file' (or folder)\n"
        "                           or 'same-paper = folder' (or file)\n"
        "      --require-file=FILE\n"
        "                         the rules of FILE, one a line ('#' comments)\n"
        "      --log-rejected     with --log, also append the line of each rejected file\n"
        "\n"
        "And:\n"
        "      --progress         show the progress on standard error from the start,\n"
        "                           terminal or not (by default: on a terminal, once a\n"
        "                           count has taken a second)\n"
        "      --no-progress      never show the progress\n"
        "  -q, --quiet            show no progress and no failures (the exit status tells)\n"
        "      --trace            tell on standard error how the files are counted (in\n"
        "                           place, deep or spread over the cores) and why\n"
        "\n"
        "A count split over jobs:\n"
        "      --shard=K/N        count only the folders (and listed paths) of shard K of N,\n"
        "                           as CSV or JSON for --merge; the N reports together hold\n"
        "                           every row once\n"
        "      --merge REPORT...  check the CSV or JSON reports of shards 1 to N of one\n"
        "                           split count ('-': standard input) and write them as one\n"
        "                           run writes its report, in the --format given\n"
        "  -h, --help             display this help and exit\n"
        "  -V, -v, --version      output version information and exit\n"
        "\n"
        "Files are the regular files whose names end in .tif or .tiff, letter case ignored,\n"
        "hidden ones left out; Errors are the files that could not be counted, and Pages\n"
        "the pages of the others: their images, less the reduced-resolution copies\n"
        "(thumbnails, previews) and masks, which are reported as other images. Each\n"
        "failure is named on standard error.\n"
        "\n"
        "Exit status: 0 if every file and folder was counted (and accepted), 1 if something\n"
        "could not be counted or a file was rejected; with either, the report is complete.\n"
        "2 for a wrong command line, 3 when the report is not complete (it could not be\n"
        "written, or nothing could be counted), 130 or 143 when interrupted by SIGINT or\n"
        "SIGTERM. --merge: 0 when every shard's report is there and whole, 1 when one is\n"
        "missing, repeated, cut short or of another count.\n"
        "\n"
        "Full documentation: man orvinta-count\n");
}

}  // namespace cli
