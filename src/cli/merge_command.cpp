#include "cli/merge_command.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "cli/name_forms.h"
#include "cli/report_records.h"
#include "cli/report_writer.h"
#include "cli/shard_line.h"
#include "cli/whole_write.h"
#include "system/error.h"
#include "system/file_name.h"

namespace cli {
namespace {

// One shard's report, as read in the first pass.
struct ShardReport {
    QString name;  // as given
    ReportFormat format = ReportFormat::Csv;
    QByteArray header;  // CSV
    ShardLine line;
    std::vector<QByteArray> rows;  // kept only for standard input, which cannot be read twice
};

class Merge {
public:
    Merge(const Options& options, CountCommand::Streams streams)
        : options_(options), streams_(streams) {}

    int run() {
        std::vector<ShardReport> reports;
        for (const QString& path : options_.paths) {
            if (std::optional<ShardReport> report = read(path)) reports.push_back(*report);
        }
        // Every fault is named, those of the reports that could be read too.
        const bool allRead = !failed_;
        if (!reports.empty()) checkTogether(reports, allRead);
        if (failed_) return kExitFailures;
        const ReportFormat format = reports.front().format;
        const ReportKind kind = reports.front().line.kind;
        if (options_.format == ReportFormat::Text && kind != ReportKind::Folders &&
            kind != ReportKind::Files) {
            complain(QStringLiteral("--merge writes a report of %1 in its own format, not as text")
                         .arg(QLatin1String(reportKindName(kind))));
            return kExitUsage;
        }
        if (options_.format != ReportFormat::Text && options_.format != format) {
            complain(QStringLiteral("the reports are %1: --merge writes them as %1 or as text")
                         .arg(QLatin1String(format == ReportFormat::Csv ? "CSV" : "JSON")));
            return kExitUsage;
        }
        return write(reports) ? kExitCounted : kExitReportIncomplete;
    }

private:
    void complain(const QString& message) {
        failed_ = true;
        const QByteArray line = "orvinta-count: " + readableName(message) + '\n';
        writeWhole(streams_.err, line.constData(), static_cast<std::size_t>(line.size()));
    }
    void complain(const QString& report, const QString& message) {
        complain(report + QStringLiteral(": ") + message);
    }

    std::optional<ShardReport> read(const QString& path) {
        ReportRecords records;
        if (const int failure = records.open(platform::encodeFileName(path))) {
            complain(path, platform::systemReason(failure));
            return std::nullopt;
        }
        ShardReport report;
        report.name = path;
        int error = 0;
        // The first record tells the format; whether it is a CSV header is known at the end,
        // from the rows that the shard line counts (--no-header writes none).
        std::optional<QByteArray> first = records.next(ReportFormat::Csv, error);
        if (first && first->startsWith('{')) report.format = ReportFormat::Json;
        const bool keep = path == QLatin1String("-");
        std::optional<QByteArray> last = first;
        std::int64_t recordsBeforeLast = 0;
        for (;;) {
            std::optional<QByteArray> record = records.next(report.format, error);
            if (!record) break;
            ++recordsBeforeLast;
            if (keep) report.rows.push_back(std::move(*last));
            last = std::move(record);
        }
        if (error != 0) {
            complain(path, platform::systemReason(error));
            return std::nullopt;
        }
        if (records.tooLong()) {
            complain(path, QStringLiteral("not a report of orvinta-count: a line longer than any "
                                          "row (%1 bytes)")
                               .arg(ReportRecords::kLongestLine));
            return std::nullopt;
        }
        const std::optional<ShardLine> line =
            last ? parseShardLine(report.format, *last) : std::nullopt;
        if (!line) {
            complain(path, QStringLiteral("cut short, or not the report of a shard: it does not "
                                          "end with a shard line (orvinta-count --shard)"));
            return std::nullopt;
        }
        const bool header =
            report.format == ReportFormat::Csv && first && *first != *last && isHeader(*first);
        if (header) {
            report.header = *first;
            if (keep) report.rows.erase(report.rows.begin());
        }
        if (recordsBeforeLast != line->rows + (header ? 1 : 0)) {
            complain(path, QStringLiteral("cut short or changed: %1 rows where its shard line "
                                          "says %2")
                               .arg(recordsBeforeLast - (header ? 1 : 0))
                               .arg(line->rows));
            return std::nullopt;
        }
        report.line = *line;
        return report;
    }

    // Whether a CSV record is a header: it names its columns where a row has a number, or
    // nothing for a failure.
    static bool isHeader(const QByteArray& record) {
        const std::vector<QByteArray> fields = csvFields(record);
        if (fields.size() < 2 || fields[1].isEmpty()) return false;
        bool number = false;
        fields[1].toLongLong(&number);
        return !number;
    }

    // A shard is missing only when every report could be read: one that could not be may be it.
    void checkTogether(std::vector<ShardReport>& reports, bool allRead) {
        const ShardReport& first = reports.front();
        std::map<std::uint32_t, ShardReport*> byIndex;
        for (ShardReport& report : reports) {
            const QString firstName = first.name;
            if (report.format != first.format || report.line.kind != first.line.kind ||
                report.header != first.header) {
                complain(
                    report.name,
                    QStringLiteral("a %1 report in %2, unlike %3")
                        .arg(QLatin1String(reportKindName(report.line.kind)),
                             QLatin1String(report.format == ReportFormat::Csv ? "CSV" : "JSON"),
                             firstName));
                continue;
            }
            if (report.line.runKey != first.line.runKey ||
                report.line.shard.count != first.line.shard.count) {
                complain(report.name,
                         QStringLiteral("the report of another count than %1 (run %2 of %3 "
                                        "shards, not run %4 of %5)")
                             .arg(firstName, QString::fromLatin1(report.line.runKey))
                             .arg(report.line.shard.count)
                             .arg(QString::fromLatin1(first.line.runKey))
                             .arg(first.line.shard.count));
                continue;
            }
            const auto [at, added] = byIndex.emplace(report.line.shard.index, &report);
            if (!added) {
                complain(report.name,
                         QStringLiteral("shard %1 again (also in %2)")
                             .arg(QString::fromLatin1(report.line.shard.text()), at->second->name));
            }
        }
        if (!allRead) return;
        for (std::uint32_t index = 1; index <= first.line.shard.count; ++index) {
            if (!byIndex.count(index)) {
                complain(
                    QStringLiteral("shard %1 is missing")
                        .arg(QString::fromLatin1(Shard{index, first.line.shard.count}.text())));
            }
        }
        // The merged report lists the shards in order.
        std::vector<ShardReport> ordered;
        for (auto& [index, report] : byIndex) ordered.push_back(std::move(*report));
        reports = std::move(ordered);
    }

    bool emit(const QByteArray& bytes) {
        if (bytes.isEmpty()) return true;
        const int failure =
            writeWhole(streams_.out, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        if (failure == 0) return true;
        if (failure != EPIPE)
            complain(QStringLiteral("write error: ") + platform::systemReason(failure));
        return false;
    }

    // Each report's rows once more, from the file or from what standard input gave.
    template <typename Each>
    bool forEachRow(const ShardReport& report, const Each& each) {
        if (report.name == QLatin1String("-")) {
            for (const QByteArray& row : report.rows)
                if (!each(row)) return false;
            return true;
        }
        ReportRecords records;
        if (const int failure = records.open(platform::encodeFileName(report.name))) {
            complain(report.name, platform::systemReason(failure));
            return false;
        }
        int error = 0;
        if (!report.header.isEmpty()) records.next(report.format, error);
        for (std::int64_t i = 0; i < report.line.rows; ++i) {
            const std::optional<QByteArray> row = records.next(report.format, error);
            if (!row) {
                complain(report.name, QStringLiteral("changed while it was merged"));
                return false;
            }
            if (!each(*row)) return false;
        }
        return true;
    }

    bool write(const std::vector<ShardReport>& reports) {
        const ReportFormat format = reports.front().format;
        const char* end = format == ReportFormat::Csv ? "\r\n" : "\n";
        if (options_.format != ReportFormat::Text) {
            if (!reports.front().header.isEmpty() && !emit(reports.front().header + end))
                return false;
            for (const ShardReport& report : reports) {
                if (!forEachRow(report, [&](const QByteArray& row) { return emit(row + end); }))
                    return false;
            }
            return true;
        }
        const ReportKind kind = reports.front().line.kind;
        const std::unique_ptr<ReportWriter> writer = makeReportWriter(kind, ReportFormat::Text);
        const std::vector<QByteArray> columns = csvFields(reports.front().header);
        Totals totals;
        if (!emit(writer->header())) return false;
        for (const ShardReport& report : reports) {
            const bool written = forEachRow(report, [&](const QByteArray& row) {
                const Fields fields =
                    format == ReportFormat::Csv ? csvRow(columns, row) : jsonRow(row);
                return emit(kind == ReportKind::Folders ? folderRow(*writer, fields, totals)
                                                        : fileRow(*writer, fields, totals));
            });
            if (!written) return false;
        }
        return emit(writer->total(totals));
    }

    // A row's fields by name: a name as the file system's bytes when the report gives them.
    using Fields = std::map<QByteArray, QString>;

    static Fields csvRow(const std::vector<QByteArray>& columns, const QByteArray& row) {
        Fields fields;
        const std::vector<QByteArray> values = csvFields(row);
        for (std::size_t i = 0; i < columns.size() && i < values.size(); ++i) {
            fields[columns[i]] = platform::decodeFileName(std::string_view(
                values[i].constData(), static_cast<std::size_t>(values[i].size())));
        }
        return fields;
    }

    static Fields jsonRow(const QByteArray& row) {
        Fields fields;
        if (const auto members = jsonObject(row)) {
            for (const JsonMember& member : *members) fields[member.key] = member.text;
        }
        return fields;
    }

    // The name in key, exact from its key_bytes where the report gives them.
    static QString name(const Fields& fields, const QByteArray& key) {
        const auto bytes = fields.find(key + "_bytes");
        if (bytes != fields.end() && !bytes->second.isEmpty()) {
            const QByteArray exact = QByteArray::fromBase64(bytes->second.toLatin1());
            return platform::decodeFileName(
                std::string_view(exact.constData(), static_cast<std::size_t>(exact.size())));
        }
        const auto text = fields.find(key);
        return text == fields.end() ? QString() : text->second;
    }

    static std::int64_t number(const Fields& fields, const QByteArray& key) {
        const auto value = fields.find(key);
        return value == fields.end() ? 0 : value->second.toLongLong();
    }

    static QByteArray folderRow(const ReportWriter& writer, const Fields& fields, Totals& totals) {
        FolderRow row{name(fields, "folder"), number(fields, "files"), number(fields, "pages"),
                      number(fields, "errors")};
        const auto error = fields.find("error");
        if (error != fields.end() && !error->second.isEmpty()) {
            row.read = false;
            row.error = error->second;
        }
        ++totals.rows;
        totals.files += row.files;
        totals.pages += row.pages;
        totals.errors += row.errors;
        return writer.folderRow(row);
    }

    static QByteArray fileRow(const ReportWriter& writer, const Fields& fields, Totals& totals) {
        FileRow row;
        row.path = name(fields, "path");
        const auto error = fields.find("error");
        if (error != fields.end() && !error->second.isEmpty()) {
            row.error = error->second;
        } else {
            row.pages = number(fields, "pages");
        }
        const auto verified = fields.find("verified");
        if (verified != fields.end()) {
            for (const imaging::Check check :
                 {imaging::Check::Count, imaging::Check::Extents, imaging::Check::Decode}) {
                if (verified->second == QLatin1String(checkName(check))) row.verified = check;
            }
        }
        ++totals.rows;
        ++totals.files;
        totals.pages += row.pages.value_or(0);
        totals.errors += row.pages ? 0 : 1;
        return writer.fileRow(row);
    }

    const Options& options_;
    const CountCommand::Streams streams_;
    bool failed_ = false;
};

}  // namespace

int mergeReports(const Options& options, CountCommand::Streams streams) {
    return Merge(options, streams).run();
}

}  // namespace cli
