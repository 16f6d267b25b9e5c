/*
 * Gathers what the head of an HTML report says from the parsed options alone, apart from the clock
 * and the built-in version. htmlContextOf fills the context in one pass and takes its phrase for a
 * batch from batchesOf.
 */
#include "cli/html_context.h"

#include <QDateTime>

#include "version.h"

namespace cli {
namespace {

// The first test that holds decides, so a merge hides -s, and -s hides --max-depth.
QString batchesOf(const Options& options) {
    if (options.merge) return QStringLiteral("a row of the shards' reports");
    if (options.summarize) return QStringLiteral("a FOLDER with its whole tree (-s)");
    // Tests that a depth was given, not its value: 0 gives "0 levels", 1 gives "1 level".
    if (options.maxDepth)
        return QStringLiteral(
                   "a folder %1 %2 below a FOLDER with its whole tree, or a folder above "
                   "with its own files (--max-depth=%1)")
            .arg(*options.maxDepth)
            .arg(*options.maxDepth == 1 ? QStringLiteral("level") : QStringLiteral("levels"));
    if (options.totals == TotalsKind::Tree)
        return QStringLiteral(
            "a folder with its whole tree, its sub-folders' rows inside it "
            "(--totals=tree)");
    return QStringLiteral("a folder, with its own files");
}

}  // namespace

HtmlReportContext htmlContextOf(const Options& options) {
    HtmlReportContext context;
    context.folders = options.paths;
    if (options.filesFrom)
        context.folders.push_back(*options.filesFrom == QLatin1String("-")
                                      ? QStringLiteral("the paths read from standard input")
                                      : QStringLiteral("the paths listed in ") +
                                            *options.filesFrom);
    // Comes after the list of paths is added, so "." stands only when neither paths nor a list was
    // given.
    if (context.folders.empty()) context.folders.push_back(QStringLiteral("."));
    context.when =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'"));
    context.version = orvinta::kVersion;
    for (const Rule& rule : options.rules) context.rules.push_back(rule.text());
    context.batches = batchesOf(options);
    context.fromShards = options.merge;
    return context;
}

}  // namespace cli
