// The command line: what each option sets, and the usage errors that end the program with 2.
#include "cli/options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/qstring_printer.h"
#include "system/file_name.h"

namespace {

using cli::Options;

// The arguments as the parser takes them, without the program's name in front: a lone "-" gives
// exactly one path.
std::vector<QByteArray> arguments(std::initializer_list<const char*> texts) {
    std::vector<QByteArray> result;
    for (const char* text : texts) result.emplace_back(text);
    return result;
}

// Returns the options of a line that should be valid. A usage error is recorded as a failure with
// its message, and default options are returned so that the caller's checks still run. ADD_FAILURE
// is used because an ASSERT cannot stand in a function that returns a value.
Options parsed(std::initializer_list<const char*> texts) {
    const cli::ParsedCommandLine result = cli::parseCommandLine(arguments(texts));
    if (const auto* error = std::get_if<cli::UsageError>(&result))
        ADD_FAILURE() << error->message.toStdString();
    return std::get_if<Options>(&result) ? std::get<Options>(result) : Options{};
}

TEST(OptionsTest, EveryOptionInItsForms) {
    // The forms in one line: short options in a cluster (-rx0), a number attached to its letter
    // (-j4), a value as the next argument or after "=", and "--", after which -b is a path.
    const Options all =
        parsed({"-rx0", "-j4", "--files-from", "list", "--report=files", "--format", "json",
                "--verify", "--log=e.txt", "--no-progress", "-q", "a", "--", "-b"});
    EXPECT_TRUE(all.recursive);
    EXPECT_TRUE(all.oneFileSystem);
    EXPECT_TRUE(all.nullSeparated);
    EXPECT_EQ(all.jobs, 4u);
    EXPECT_EQ(all.filesFrom, QStringLiteral("list"));
    EXPECT_EQ(all.report, cli::ReportKind::Files);
    EXPECT_EQ(all.format, cli::ReportFormat::Json);
    // --verify without a value means the extents check.
    EXPECT_EQ(all.check, imaging::Check::Extents);
    EXPECT_EQ(all.logFile, QStringLiteral("e.txt"));
    EXPECT_EQ(all.progress, cli::ProgressChoice::Never);
    EXPECT_TRUE(all.quiet);
    EXPECT_EQ(all.paths, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("-b")}));

    // An empty command line is valid and gives the defaults. Jobs of 0 can only mean that no
    // number was given, since --jobs=0 is refused as a usage error.
    const Options defaults = parsed({});
    EXPECT_FALSE(defaults.recursive);
    EXPECT_EQ(defaults.jobs, 0u);
    EXPECT_EQ(defaults.report, cli::ReportKind::Folders);
    EXPECT_EQ(defaults.format, cli::ReportFormat::Text);
    EXPECT_EQ(defaults.check, imaging::Check::Count);
    EXPECT_EQ(defaults.progress, cli::ProgressChoice::Auto);

    const Options office =
        parsed({"--format=xlsx", "-o", "r.xlsx", "-s", "--exclude=tmp*", "--exclude", "old",
                "--exclude-from=x", "--no-header", "--list", "-z"});
    EXPECT_EQ(office.format, cli::ReportFormat::Xlsx);
    EXPECT_EQ(office.output, QStringLiteral("r.xlsx"));
    EXPECT_TRUE(office.summarize);
    // A repeated --exclude adds to the list in the order given, whichever form each one has.
    EXPECT_EQ(office.excluded, (std::vector<QByteArray>{"tmp*", "old"}));
    EXPECT_EQ(office.excludeFrom, std::vector<QString>{QStringLiteral("x")});
    EXPECT_FALSE(office.header);
    // -z is accepted only together with --list, so both are set here.
    EXPECT_TRUE(office.list && office.listNullEnded);
    // --max-depth walks the tree, as du does.
    const Options deep = parsed({"-d", "2", "--totals=tree"});
    EXPECT_EQ(deep.maxDepth, 2);
    EXPECT_TRUE(deep.recursive);
    EXPECT_EQ(deep.totals, cli::TotalsKind::Tree);
    // The check is taken only when it follows "=". As a separate word it is not --verify's value,
    // and the flag marks that case so that it can be told from --verify=decode.
    EXPECT_TRUE(parsed({"--verify", "decode"}).verifyWithoutCheck);
    EXPECT_FALSE(parsed({"--verify=decode"}).verifyWithoutCheck);

    EXPECT_EQ(parsed({"--verify=decode"}).check, imaging::Check::Decode);
    EXPECT_EQ(parsed({"--jobs", "16"}).jobs, 16u);
    EXPECT_EQ(parsed({"-j1"}).jobs, 1u);
    EXPECT_EQ(parsed({"--jobs=1024"}).jobs, 1024u);  // the most, taken
    // A long option may be shortened as long as one option fits: --rec and --one do, while --n
    // fits several and is refused in UsageErrors.
    EXPECT_EQ(parsed({"--rec", "--one"}).oneFileSystem, true);
    // Without a value, --progress asks for the line always. --no-progress does not make --prog
    // ambiguous, because only the beginnings of names are compared.
    EXPECT_EQ(parsed({"--prog"}).progress, cli::ProgressChoice::Always);
    // "-" is an operand (a folder of that name), not an option.
    EXPECT_EQ(parsed({"-"}).paths, std::vector<QString>{QStringLiteral("-")});
}

TEST(OptionsTest, AnOperandKeepsEveryByteOfItsName) {
    // The byte \xE9 alone is not valid UTF-8, so the name has to survive the way into a QString
    // and back through encodeFileName.
    const Options options = parsed({"caf\xE9", "new\nline"});
    // The size is asserted because the lines below index the paths.
    ASSERT_EQ(options.paths.size(), 2u);
    EXPECT_EQ(platform::encodeFileName(options.paths[0]), QByteArray("caf\xE9"));
    EXPECT_EQ(options.paths[1], QStringLiteral("new\nline"));
}

TEST(OptionsTest, HelpAndVersionOnlyOnAValidLine) {
    EXPECT_EQ(std::get<cli::Request>(cli::parseCommandLine(arguments({"a", "--help"}))),
              cli::Request::Help);
    // Of two requests the first on the line is answered, here --version and not -h.
    EXPECT_EQ(std::get<cli::Request>(cli::parseCommandLine(arguments({"--version", "-h"}))),
              cli::Request::Version);
    // -V as GNU tools have it, -v as the window has it.
    for (const char* letter : {"-V", "-v"})
        EXPECT_EQ(std::get<cli::Request>(cli::parseCommandLine(arguments({letter}))),
                  cli::Request::Version);
    // A request does not end the parsing: the unknown option after --help still makes the line an
    // error.
    EXPECT_TRUE(std::holds_alternative<cli::UsageError>(
        cli::parseCommandLine(arguments({"--help", "--bogus"}))));
}

TEST(OptionsTest, UsageErrors) {
    // Each line is refused with exactly this message. Near cases are kept apart: --jobs lacks its
    // argument, while --jobs= has an empty one, which is an invalid number. Some lines hold
    // options that are valid alone and clash only together, such as -s with --totals=tree.
    const struct {
        std::vector<const char*> arguments;
        const char* message;
    } cases[] = {
        {{"--bogus"}, "unrecognized option '--bogus'"},
        {{"--n"}, "option '--n' is ambiguous"},
        {{"-k"}, "invalid option -- 'k'"},
        {{"-j"}, "option requires an argument -- 'j'"},
        {{"--jobs"}, "option '--jobs' requires an argument"},
        {{"--jobs=0"}, "invalid number of jobs '0' (1 to 1024)"},
        {{"-j", "1025"}, "invalid number of jobs '1025' (1 to 1024)"},
        {{"-j-3"}, "invalid number of jobs '-3' (1 to 1024)"},
        {{"--jobs="}, "invalid number of jobs '' (1 to 1024)"},
        {{"--quiet=yes"}, "option '--quiet' doesn't allow an argument"},
        {{"--format=XML"},
         "invalid argument 'XML' for '--format'\nValid arguments are: 'text', 'csv', 'json', "
         "'xlsx', 'html'."},
        {{"--format=html"}, "--format=html is for --report=paper"},
        {{"--report=paper", "--format=html", "--shard=1/2"},
         "--format=html makes no shard's report: write the shards in csv or json and --merge "
         "them with --format=html"},
        {{"--report=dirs"},
         "invalid argument 'dirs' for '--report'\nValid arguments are: 'folders', 'files', "
         "'pages', 'paper'."},
        {{"--verify="},
         "invalid argument '' for '--verify'\nValid arguments are: 'extents', 'decode'."},
        // A file name that is empty names no file: refused before a count, not after it.
        {{"--log="}, "option '--log' requires a file name, not ''"},
        {{"-o", ""}, "option '--output' requires a file name, not ''"},
        {{"--max-depth=-1"}, "invalid maximum depth '-1'"},
        {{"--totals=all"},
         "invalid argument 'all' for '--totals'\nValid arguments are: 'own', 'tree'."},
        {{"-s", "--totals=tree"}, "cannot both summarize and give tree totals"},
        {{"-s", "--max-depth=2"}, "cannot both summarize and give rows to a depth"},
        {{"-s", "--report=files"},
         "--summarize, --totals and --max-depth are for --report=folders and --report=paper"},
        {{"--csv-bom"}, "--csv-bom is for --format=csv"},
        // A folder's listed files may fall to several shards; each would check its own part.
        {{"--shard=1/2", "--files-from=list", "--require=same-paper = folder"},
         "--shard splits a --files-from list path by path: same-size or same-paper = folder "
         "would compare each shard's part of a folder on its own"},
        {{"-z"},
         "-z, --print0 is for --list (a list read with --files-from ends its paths with "
         "NUL with -0)"},
    };
    for (const auto& test : cases) {
        // Built by hand, because arguments() takes only an initializer list and the cases hold
        // vectors.
        std::vector<QByteArray> line;
        for (const char* text : test.arguments) line.emplace_back(text);
        const cli::ParsedCommandLine result = cli::parseCommandLine(line);
        // Stops the whole test at the first line that is accepted, since std::get below would
        // throw for it. The cases after that one are then not run.
        ASSERT_TRUE(std::holds_alternative<cli::UsageError>(result)) << test.message;
        // The whole text is compared, so a change to the wording of a message, or to the valid
        // arguments it lists, has to be made here too.
        EXPECT_EQ(std::get<cli::UsageError>(result).message, QString::fromUtf8(test.message));
    }
}

}  // namespace
