/*
 * Writes the line that closes a shard's report and reads it back. shardLine builds it from a
 * ShardLine, and parseShardLine takes the CSV and JSON forms apart with one pattern each, so a
 * change to the wording in one function needs the same change in the other. Both take the names of
 * the kinds from reportKindName.
 */
#include "cli/shard_line.h"

#include <QList>
#include <QRegularExpression>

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

// Searches a written-out list, so a new kind must be added here too or its lines will not parse.
std::optional<ReportKind> reportKind(QByteArrayView name) {
    for (const ReportKind kind :
         {ReportKind::Folders, ReportKind::Files, ReportKind::Pages, ReportKind::Paper})
        if (name == reportKindName(kind)) return kind;
    return std::nullopt;
}

}  // namespace

QByteArray shardLine(ReportFormat format, const ShardLine& line) {
    const QByteArray shard = line.shard.text();
    const QByteArray kind = reportKindName(line.kind);
    const QByteArray rows = QByteArray::number(static_cast<qlonglong>(line.rows));
    switch (format) {
        case ReportFormat::Csv:
            return "#shard," + shard + ',' + kind + ',' + rows + ',' + line.runKey + "\r\n";
        case ReportFormat::Json:
            return "{\"shard\": \"" + shard + "\", \"report\": \"" + kind +
                   "\", \"rows\": " + rows + ", \"run\": \"" + line.runKey + "\"}\n";
        case ReportFormat::Xlsx:
            return {};  // a workbook of its own, which no merge reads
        case ReportFormat::Text:
            break;
    }
    return "# shard " + shard + " of a " + kind + " report: " + rows + " rows, run " + line.runKey +
           '\n';
}

std::optional<ShardLine> parseShardLine(ReportFormat format, QByteArrayView record) {
    static const QRegularExpression csv(
        QStringLiteral("^#shard,([0-9]+/[0-9]+),([a-z]+),([0-9]+),([0-9a-f]{16})\r?$"));
    static const QRegularExpression json(QStringLiteral(
        "^\\{\"shard\": \"([0-9]+/[0-9]+)\", \"report\": \"([a-z]+)\", \"rows\": ([0-9]+), "
        "\"run\": \"([0-9a-f]{16})\"\\}$"));
    // The first byte rules out most CSV rows cheaply. A JSON row also begins with a brace, so
    // there the pattern decides.
    if (record.isEmpty() || record.front() != (format == ReportFormat::Csv ? '#' : '{'))
        return std::nullopt;
    const auto match = (format == ReportFormat::Csv ? csv : json)
                           .match(QString::fromLatin1(record.data(), record.size()));
    if (!match.hasMatch()) return std::nullopt;
    const std::optional<Shard> shard = parseShard(match.captured(1));
    const std::optional<ReportKind> kind = reportKind(match.captured(2).toLatin1());
    bool rowsRead = false;
    const qlonglong rows = match.captured(3).toLongLong(&rowsRead);
    // The pattern checks only the form: it lets through an unknown kind such as "other", or a row
    // count too long for 64 bits, and these tests refuse them.
    if (!shard || !kind || !rowsRead) return std::nullopt;
    return ShardLine{*shard, *kind, rows, match.captured(4).toLatin1()};
}

}  // namespace cli
