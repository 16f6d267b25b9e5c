#include "cli/html_context.h"

#include <QDateTime>

#include "version.h"

namespace cli {
namespace {

const char* ruleName(Rule::Name name) {
    switch (name) {
        case Rule::Name::Resolution:
            return "resolution";
        case Rule::Name::Colour:
            return "colour";
        case Rule::Name::Bits:
            return "bits";
        case Rule::Name::Compression:
            return "compression";
        case Rule::Name::Paper:
            return "paper";
        case Rule::Name::Pages:
            return "pages";
        case Rule::Name::OtherImages:
            return "other-images";
        case Rule::Name::SamePaper:
            return "same-paper";
        case Rule::Name::SameSize:
            break;
    }
    return "same-size";
}

QString batchesOf(const Options& options) {
    if (options.merge) return QStringLiteral("a row of the shards' reports");
    if (options.summarize) return QStringLiteral("a FOLDER with its whole tree (-s)");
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

QString ruleText(const Rule& rule) {
    const QString name = QLatin1String(ruleName(rule.name));
    if (rule.name == Rule::Name::SameSize || rule.name == Rule::Name::SamePaper)
        return name + (rule.perFolder ? QStringLiteral(" = folder") : QStringLiteral(" = file"));
    const bool bare = rule.op == Rule::Op::Range || rule.op == Rule::Op::OneOf;
    return name + (bare ? QStringLiteral(" = ") : QStringLiteral(" ")) + rule.required();
}

HtmlReportContext htmlContextOf(const Options& options) {
    HtmlReportContext context;
    context.folders = options.paths;
    if (options.filesFrom)
        context.folders.push_back(*options.filesFrom == QLatin1String("-")
                                      ? QStringLiteral("the paths read from standard input")
                                      : QStringLiteral("the paths listed in ") +
                                            *options.filesFrom);
    if (context.folders.empty()) context.folders.push_back(QStringLiteral("."));
    context.when =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'"));
    context.version = orvinta::kVersion;
    for (const Rule& rule : options.rules) context.rules.push_back(ruleText(rule));
    context.batches = batchesOf(options);
    context.fromShards = options.merge;
    return context;
}

}  // namespace cli
