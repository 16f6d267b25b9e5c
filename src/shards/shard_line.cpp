/*
 * Writes and reads back the two marker lines of a shard's CSV or JSON report: the closing line
 * with its totals and digest, and the line that names a given path's place. One table of totals
 * drives the writer, the patterns of the reader and the copying to and from a report's totals, so
 * their order and spelling agree. The reader accepts only the exact text the writer makes and
 * returns none for anything else. It hands back the digest with the number of bytes it covers, and
 * leaves comparing it to the caller.
 */
#include "shards/shard_line.h"

#include <algorithm>
#include <array>

#include <QList>
#include <QRegularExpression>

#include "reports/report_writer.h"
#include "walk/shard.h"

namespace cli {

// Folders leaves the switch for the return at the end, which also answers for a value outside the
// enumeration. These names go into the shard line, so a changed name makes lines written before
// unreadable.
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

// The inverse of reportKindName, found by trying each kind in the list. A kind left out of the
// list could be written in a shard line but not read back.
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

// The order here is the order of the fields in the line and of the capture groups that
// parseShardLine reads, so moving an entry changes the format.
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

// Each field brings its separator in front, so the text goes straight after the run key in either
// format.
QByteArray totalsText(ReportFormat format, const ShardTotals& totals) {
    QByteArray text;
    for (const auto& [name, member, ofReport] : kTotalNames) {
        const QByteArray value = QByteArray::number(static_cast<qlonglong>(totals.*member));
        text += format == ReportFormat::Csv ? ',' + QByteArray(name) + '=' + value
                                            : ", \"" + QByteArray(name) + "\": " + value;
    }
    return text;
}

// A count as a count writes it: no sign, no space, no leading zero.
#define ORVINTA_COUNT_PATTERN "(0|[1-9][0-9]*)"

// The pattern of the totals in a line of format, each value a group of its own.
QString totalsPattern(ReportFormat format) {
    // The names go into the pattern unescaped, which holds while they are only letters and
    // underscores.
    QString pattern;
    for (const auto& [name, member, ofReport] : kTotalNames) {
        pattern +=
            format == ReportFormat::Csv
                ? QStringLiteral(",%1=" ORVINTA_COUNT_PATTERN).arg(QLatin1String(name))
                : QStringLiteral(", \"%1\": " ORVINTA_COUNT_PATTERN).arg(QLatin1String(name));
    }
    return pattern;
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

bool ShardTotals::add(const ShardTotals& other) {
    // Summed in a copy, so that an overflow in a later field does not leave the earlier ones
    // already added.
    ShardTotals sum = *this;
    for (const auto& [name, member, ofReport] : kTotalNames)
        if (__builtin_add_overflow(sum.*member, other.*member, &(sum.*member))) return false;
    *this = sum;
    return true;
}

QByteArray shardLine(ReportFormat format, const ShardLine& line, std::uint64_t reportDigest) {
    const QByteArray shard = line.shard.text();
    const QByteArray kind = reportKindName(line.kind);
    const QByteArray rows = QByteArray::number(static_cast<qlonglong>(line.rows));
    const QByteArray totals = totalsText(format, line.totals);
    const bool csv = format == ReportFormat::Csv;
    // What the digest covers, without the separator before the digest field; in JSON the object is
    // still open here, and its brace follows the digest.
    const QByteArray digested =
        csv ? "#shard," + shard + ',' + kind + ',' + rows + ',' + line.runKey + totals
            : "{\"shard\": \"" + shard + "\", \"report\": \"" + kind + "\", \"rows\": " + rows +
                  ", \"run\": \"" + line.runKey + '"' + totals;
    // The hash goes on from reportDigest, which ties the line to the bytes before it. Padding
    // keeps the 16 digits the reader insists on: a hash of 0xab is written as 00000000000000ab.
    const QByteArray digest =
        QByteArray::number(static_cast<qulonglong>(shardHash(digested, reportDigest)), 16)
            .rightJustified(16, '0');
    return csv ? digested + ",digest=" + digest + "\r\n"
               : digested + ", \"digest\": \"" + digest + "\"}\n";
}

QByteArray givenLine(ReportFormat format, std::int64_t given) {
    const QByteArray place = QByteArray::number(static_cast<qlonglong>(given));
    return format == ReportFormat::Csv ? "#given," + place + "\r\n"
                                       : "{\"given\": " + place + "}\n";
}

std::optional<std::int64_t> parseGivenLine(ReportFormat format, QByteArrayView record) {
    const bool csv = format == ReportFormat::Csv;
    const QByteArrayView start = csv ? QByteArrayView("#given,") : QByteArrayView("{\"given\": ");
    if (!record.startsWith(start)) return std::nullopt;
    QByteArrayView digits = record.sliced(start.size());
    if (!csv) {
        if (!digits.endsWith('}')) return std::nullopt;
        digits.chop(1);
    }
    // Plain decimal, as givenLine writes it.
    if (digits.isEmpty() || (digits.size() > 1 && digits.front() == '0') ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    bool read = false;
    const qlonglong given = QByteArray(digits.data(), digits.size()).toLongLong(&read);
    // Digits alone can still be too large: 9223372036854775808 is one above the largest value and
    // gives none.
    if (!read) return std::nullopt;
    return given;
}

std::optional<ShardLine> parseShardLine(ReportFormat format, QByteArrayView record) {
    // Group 1 is the digested text, 2 the shard, 3 the kind, 4 the rows, 5 the run key; the eight
    // totals take 6 to 13 and the digest 14. Another group in the count pattern would shift them
    // all.
    static const QRegularExpression csv(
        QStringLiteral("^(#shard,([0-9]+/[0-9]+),([a-z]+)," ORVINTA_COUNT_PATTERN
                       ",([0-9a-f]{16})") +
        totalsPattern(ReportFormat::Csv) + QStringLiteral("),digest=([0-9a-f]{16})$"));
    static const QRegularExpression json(
        QStringLiteral("^(\\{\"shard\": \"([0-9]+/[0-9]+)\", \"report\": \"([a-z]+)\", "
                       "\"rows\": " ORVINTA_COUNT_PATTERN ", \"run\": \"([0-9a-f]{16})\"") +
        totalsPattern(ReportFormat::Json) +
        QStringLiteral("), \"digest\": \"([0-9a-f]{16})\"\\}$"));
    // Spares most CSV rows the pattern; a JSON row starts with a brace too, and is told apart only
    // by the match.
    if (record.isEmpty() || record.front() != (format == ReportFormat::Csv ? '#' : '{'))
        return std::nullopt;
    // Latin-1 makes one character of each byte, so lengths in the match are also lengths in bytes.
    const auto match = (format == ReportFormat::Csv ? csv : json)
                           .match(QString::fromLatin1(record.data(), record.size()));
    if (!match.hasMatch()) return std::nullopt;
    // The pattern checks only the shape of the shard and the kind, so either can still turn out to
    // be none here.
    const std::optional<Shard> shard = parseShard(match.captured(2));
    const std::optional<ReportKind> kind = reportKind(match.captured(3).toLatin1());
    bool rowsRead = false;
    // A number too large for 64 bits is read as none.
    const qlonglong rows = match.captured(4).toLongLong(&rowsRead);
    if (!shard || !kind || !rowsRead) return std::nullopt;
    ShardLine line{*shard, *kind, rows, match.captured(5).toLatin1(), {}, {}, 0};
    int group = 6;
    for (const auto& [name, member, ofReport] : kTotalNames) {
        bool read = false;
        line.totals.*member = match.captured(group++).toLongLong(&read);
        if (!read) return std::nullopt;
    }
    line.digest = match.captured(group).toLatin1();
    // Group 1 starts at the record's first byte, so its length is the count of leading bytes to
    // hash again.
    line.digestedSize = match.capturedLength(1);
    return line;
}

}  // namespace cli
