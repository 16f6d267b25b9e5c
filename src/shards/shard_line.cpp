#include "shards/shard_line.h"

#include <array>

#include <QList>
#include <QRegularExpression>

#include "reports/report_writer.h"

namespace cli {

const char* reportKindName(ReportKind kind) {
    switch (kind) {
        case ReportKind::Folders:
            break;
        case ReportKind::Files:
            return "files";
        case ReportKind::Pages:
            return "pages";
        case ReportKind::Paper:
            return "paper";
    }
    return "folders";
}

namespace {

std::optional<ReportKind> reportKind(QByteArrayView name) {
    for (const ReportKind kind :
         {ReportKind::Folders, ReportKind::Files, ReportKind::Pages, ReportKind::Paper})
        if (name == reportKindName(kind)) return kind;
    return std::nullopt;
}

// The totals in the line, by their names there in their order, and those of a report's totals
// that they are.
struct TotalField {
    const char* name;
    std::int64_t ShardTotals::*member;
    std::int64_t Totals::*ofReport;
};

constexpr std::array<TotalField, 8> kTotalNames{{
    {"total_rows", &ShardTotals::rows, &Totals::rows},
    {"files", &ShardTotals::files, &Totals::files},
    {"pages", &ShardTotals::pages, &Totals::pages},
    {"errors", &ShardTotals::errors, &Totals::errors},
    {"unread", &ShardTotals::unread, &Totals::unreadFolders},
    {"repeats", &ShardTotals::repeats, &Totals::repeats},
    {"other_images", &ShardTotals::otherImages, &Totals::otherImages},
    {"rejected", &ShardTotals::rejected, &Totals::rejected},
}};

QByteArray totalsText(ReportFormat format, const ShardTotals& totals) {
    QByteArray text;
    for (const auto& [name, member, ofReport] : kTotalNames) {
        const QByteArray value = QByteArray::number(static_cast<qlonglong>(totals.*member));
        text += format == ReportFormat::Csv ? ',' + QByteArray(name) + '=' + value
                                            : ", \"" + QByteArray(name) + "\": " + value;
    }
    return text;
}

// The pattern of the totals in a line of format, each value a group of its own.
QString totalsPattern(ReportFormat format) {
    QString pattern;
    for (const auto& [name, member, ofReport] : kTotalNames) {
        pattern += format == ReportFormat::Csv
                       ? QStringLiteral(",%1=([0-9]+)").arg(QLatin1String(name))
                       : QStringLiteral(", \"%1\": ([0-9]+)").arg(QLatin1String(name));
    }
    return QStringLiteral("(?:") + pattern + QStringLiteral(")?");
}

}  // namespace

ShardTotals ShardTotals::of(const Totals& totals) {
    ShardTotals line;
    for (const auto& [name, member, ofReport] : kTotalNames) line.*member = totals.*ofReport;
    return line;
}

void ShardTotals::setIn(Totals& totals) const {
    for (const auto& [name, member, ofReport] : kTotalNames) totals.*ofReport = this->*member;
}

ShardTotals& ShardTotals::operator+=(const ShardTotals& other) {
    for (const auto& [name, member, ofReport] : kTotalNames) this->*member += other.*member;
    return *this;
}

QByteArray shardLine(ReportFormat format, const ShardLine& line) {
    const QByteArray shard = line.shard.text();
    const QByteArray kind = reportKindName(line.kind);
    const QByteArray rows = QByteArray::number(static_cast<qlonglong>(line.rows));
    const QByteArray totals = line.totals ? totalsText(format, *line.totals) : QByteArray();
    switch (format) {
        case ReportFormat::Csv:
            return "#shard," + shard + ',' + kind + ',' + rows + ',' + line.runKey + totals +
                   "\r\n";
        case ReportFormat::Json:
            return "{\"shard\": \"" + shard + "\", \"report\": \"" + kind +
                   "\", \"rows\": " + rows + ", \"run\": \"" + line.runKey + '"' + totals + "}\n";
        case ReportFormat::Xlsx:
        case ReportFormat::Html:
            return {};  // a workbook or page of its own, which no merge reads
        case ReportFormat::Text:
            break;
    }
    return "# shard " + shard + " of a " + kind + " report: " + rows + " rows, run " + line.runKey +
           '\n';
}

std::optional<ShardLine> parseShardLine(ReportFormat format, QByteArrayView record) {
    static const QRegularExpression csv(
        QStringLiteral("^#shard,([0-9]+/[0-9]+),([a-z]+),([0-9]+),([0-9a-f]{16})") +
        totalsPattern(ReportFormat::Csv) + QStringLiteral("\r?$"));
    static const QRegularExpression json(
        QStringLiteral("^\\{\"shard\": \"([0-9]+/[0-9]+)\", \"report\": \"([a-z]+)\", "
                       "\"rows\": ([0-9]+), \"run\": \"([0-9a-f]{16})\"") +
        totalsPattern(ReportFormat::Json) + QStringLiteral("\\}$"));
    if (record.isEmpty() || record.front() != (format == ReportFormat::Csv ? '#' : '{'))
        return std::nullopt;
    const auto match = (format == ReportFormat::Csv ? csv : json)
                           .match(QString::fromLatin1(record.data(), record.size()));
    if (!match.hasMatch()) return std::nullopt;
    const std::optional<Shard> shard = parseShard(match.captured(1));
    const std::optional<ReportKind> kind = reportKind(match.captured(2).toLatin1());
    bool rowsRead = false;
    const qlonglong rows = match.captured(3).toLongLong(&rowsRead);
    if (!shard || !kind || !rowsRead) return std::nullopt;
    ShardLine line{*shard, *kind, rows, match.captured(4).toLatin1()};
    if (match.hasCaptured(5)) {
        ShardTotals totals;
        int group = 5;
        for (const auto& [name, member, ofReport] : kTotalNames) {
            bool read = false;
            totals.*member = match.captured(group++).toLongLong(&read);
            if (!read) return std::nullopt;
        }
        line.totals = totals;
    }
    return line;
}

}  // namespace cli
