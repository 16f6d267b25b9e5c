#include "cli/merge_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "cli/html_context.h"
#include "cli/report_output.h"
#include "reports/html_report.h"
#include "reports/name_forms.h"
#include "reports/report_records.h"
#include "reports/report_writer.h"
#include "reports/whole_write.h"
#include "reports/xlsx_loader.h"
#include "shards/merged_rows.h"
#include "shards/shard_line.h"
#include "shards/walk_order.h"
#include "system/error.h"
#include "system/file_name.h"
#include "system/process_limits.h"
#include "walk/shard.h"

namespace cli {
namespace {

// One shard's report, as read in the first pass.
struct ShardReport {
    QString name;  // as given
    ReportFormat format = ReportFormat::Csv;
    QByteArray header;  // CSV, without its byte order mark
    bool byteOrderMark = false;
    ShardLine line;
    std::vector<QByteArray> rows;  // kept only for standard input, which cannot be read twice
};

// The rows of one shard's report read again, one at a time, each with the place of its path
// given (from the lines that place them), from the file or from what standard input gave.
class ShardRows {
public:
    explicit ShardRows(const ShardReport& report) : report_(report) {}

    // 0, or the errno value why the file cannot be opened again.
    int open() {
        if (report_.name == QLatin1String("-")) return 0;
        if (const int failure = records_.open(platform::encodeFileName(report_.name)))
            return failure;
        int error = 0;
        if (!report_.header.isEmpty()) records_.next(report_.format, error);
        return 0;
    }

    // The next row, or none after the last one that the shard line counts, or when the file
    // no longer holds them (changed()).
    std::optional<QByteArray> next() {
        while (taken_ < report_.line.rows) {
            std::optional<QByteArray> record = read();
            if (!record) {
                changed_ = true;
                return std::nullopt;
            }
            // Standard input's first row was kept without its byte order mark.
            if (first_ && report_.header.isEmpty() && report_.byteOrderMark &&
                report_.name != QLatin1String("-"))
                record->remove(0, kByteOrderMark.size());
            first_ = false;
            if (const std::optional<std::int64_t> place = parseGivenLine(report_.format, *record)) {
                given_ = *place;
                continue;
            }
            ++taken_;
            return record;
        }
        return std::nullopt;
    }

    std::int64_t given() const { return given_; }
    bool changed() const { return changed_; }

private:
    std::optional<QByteArray> read() {
        if (report_.name == QLatin1String("-")) {
            if (kept_ == report_.rows.size()) return std::nullopt;
            return report_.rows[kept_++];
        }
        int error = 0;
        return records_.next(report_.format, error);
    }

    const ShardReport& report_;
    ReportRecords records_;
    std::size_t kept_ = 0;  // of standard input's
    std::int64_t taken_ = 0;
    std::int64_t given_ = 0;
    bool first_ = true;
    bool changed_ = false;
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
        const ReportKind kind = reports.front().line.kind;
        if (options_.reportGiven && options_.report != kind) {
            complain(QStringLiteral("the shards' reports are of %1, not of %2 (--report)")
                         .arg(QLatin1String(reportKindName(kind)),
                              QLatin1String(reportKindName(options_.report))));
            return kExitUsage;
        }
        if (options_.format == ReportFormat::Html && kind != ReportKind::Paper) {
            complain(QStringLiteral("--format=html is for reports of paper, not of %1")
                         .arg(QLatin1String(reportKindName(kind))));
            return kExitUsage;
        }
        if (options_.format == ReportFormat::Xlsx && !options_.output && ::isatty(streams_.out)) {
            complain(
                QStringLiteral("--format=xlsx writes a file: name it with -o FILE, or "
                               "redirect standard output"));
            return kExitUsage;
        }
        if (options_.output && writesOverAReport(reports)) return kExitUsage;
        const std::optional<ReportShape> shape = check(reports);
        if (!shape) return kExitFailures;
        // The reports are read side by side, each open to the end, with the output and a
        // workbook's module beside them: refused before anything is written.
        if (const std::size_t left = platform::descriptorsLeft(); left < reports.size() + 4) {
            complain(QStringLiteral("the %1 reports are merged side by side, each open, and only "
                                    "%2 more files may be open (ulimit -n): raise the limit")
                         .arg(reports.size())
                         .arg(left));
            return kExitReportIncomplete;
        }
        // A workbook that cannot be written leaves the file that -o names as it was.
        if (options_.format == ReportFormat::Xlsx) {
            if (const QString unavailable = xlsxUnavailable(); !unavailable.isEmpty()) {
                complain(unavailable);
                return kExitReportIncomplete;
            }
        }
        ReportOutput output(options_.output);
        if (output.failure() != 0) {
            complain(*options_.output, platform::systemReason(output.failure()));
            return kExitReportIncomplete;
        }
        out_ = output.descriptor(streams_.out);
        if (!write(reports, *shape)) return kExitReportIncomplete;
        // A file system that writes back late tells of a full disk or quota only at the close.
        if (const int failure = output.close(); failure != 0) {
            complain(writeError(failure));
            return kExitReportIncomplete;
        }
        return kExitCounted;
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
        std::optional<QByteArray> first = records.first(report.format, error);
        if (first && report.format == ReportFormat::Csv && first->startsWith(kByteOrderMark)) {
            first->remove(0, kByteOrderMark.size());
            report.byteOrderMark = true;
        }
        const bool keep = path == QLatin1String("-");
        std::optional<QByteArray> last = first;
        std::int64_t recordsBeforeLast = 0;
        for (;;) {
            std::optional<QByteArray> record = records.next(report.format, error);
            if (!record) break;
            // The lines that place the rows after them are no rows.
            if (!parseGivenLine(report.format, *last)) ++recordsBeforeLast;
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
        // A shard line without its line end may have lost the last digits of its totals.
        const std::optional<ShardLine> line =
            last && records.ended() ? parseShardLine(report.format, *last) : std::nullopt;
        // A whole last line that begins as a shard line but is none: an older orvinta-count's
        // (without its digest), or one changed.
        const QByteArrayView start = report.format == ReportFormat::Csv
                                         ? QByteArrayView("#shard,")
                                         : QByteArrayView("{\"shard\": ");
        if (!line && last && records.ended() && last->startsWith(start)) {
            complain(path, QStringLiteral("its shard line is none that this orvinta-count writes "
                                          "(one of an older orvinta-count, without its digest, "
                                          "or one changed): count the shard again"));
            return std::nullopt;
        }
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
        if (recordsBeforeLast - (header ? 1 : 0) != line->rows) {
            complain(path, QStringLiteral("cut short or changed: %1 rows where its shard line "
                                          "says %2")
                               .arg(recordsBeforeLast - (header ? 1 : 0))
                               .arg(line->rows));
            return std::nullopt;
        }
        // The digest binds the line to every byte before it: a report relabelled, cut at a row
        // or changed has another.
        const std::uint64_t digest = shardHash(QByteArrayView(*last).first(line->digestedSize),
                                               records.digestBeforeLastLine());
        if (QByteArray::number(static_cast<qulonglong>(digest), 16).rightJustified(16, '0') !=
            line->digest) {
            complain(path, QStringLiteral("changed since its count wrote it: its shard line's "
                                          "digest is not that of its rows"));
            return std::nullopt;
        }
        report.line = *line;
        return report;
    }

    // Whether -o names one of the reports, which opening it for the merged report would empty.
    bool writesOverAReport(const std::vector<ShardReport>& reports) {
        struct stat output {};
        if (::stat(platform::encodeFileName(*options_.output).constData(), &output) != 0)
            return false;
        for (const ShardReport& report : reports) {
            struct stat given {};
            if (report.name != QLatin1String("-") &&
                ::stat(platform::encodeFileName(report.name).constData(), &given) == 0 &&
                given.st_dev == output.st_dev && given.st_ino == output.st_ino) {
                complain(*options_.output,
                         QStringLiteral("is one of the reports to merge: the merged report "
                                        "would write over it"));
                return true;
            }
        }
        return false;
    }

    // Whether a CSV record is a header: nothing but the names of its columns.
    static bool isHeader(const QByteArray& record) {
        // Every row has a number or an empty field (a failure's), where a header has only
        // lower-case names; a bill's row names its paper and colour, then counts.
        const std::vector<QByteArray> fields = csvFields(record);
        if (fields.size() < 2) return false;
        return std::all_of(fields.begin(), fields.end(), [](const QByteArray& field) {
            return !field.isEmpty() && field.front() >= 'a' && field.front() <= 'z' &&
                   std::all_of(field.begin(), field.end(), [](char c) {
                       return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
                   });
        });
    }

    // A shard is missing only when every report could be read: one that could not be may be it.
    void checkTogether(std::vector<ShardReport>& reports, bool allRead) {
        const ShardReport& first = reports.front();
        std::map<std::uint32_t, ShardReport*> byIndex;
        for (ShardReport& report : reports) {
            const QString firstName = first.name;
            if (report.format != first.format || report.line.kind != first.line.kind ||
                report.header != first.header || report.byteOrderMark != first.byteOrderMark) {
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
        // The first few missing by name, the rest by their number.
        constexpr std::uint32_t kNamedMissing = 20;
        std::uint32_t missing = 0;
        for (std::uint32_t index = 1; index <= first.line.shard.count; ++index) {
            if (byIndex.count(index)) continue;
            if (++missing <= kNamedMissing) {
                complain(
                    QStringLiteral("shard %1 is missing")
                        .arg(QString::fromLatin1(Shard{index, first.line.shard.count}.text())));
            }
        }
        if (missing > kNamedMissing)
            complain(QStringLiteral("%1 more shards are missing").arg(missing - kNamedMissing));
        // The merged report lists the shards in order.
        std::vector<ShardReport> ordered;
        for (auto& [index, report] : byIndex) ordered.push_back(std::move(*report));
        reports = std::move(ordered);
    }

    // The rows go out in writes of some size: one a row would cost more than making it.
    static constexpr qsizetype kWriteSize = 1 << 16;

    bool emit(const QByteArray& bytes) {
        pending_ += bytes;
        return pending_.size() < kWriteSize || flush();
    }

    bool flush() {
        if (pending_.isEmpty()) return true;
        const int failure =
            writeWhole(out_, pending_.constData(), static_cast<std::size_t>(pending_.size()));
        pending_.clear();
        if (failure == 0) return true;
        if (failure != EPIPE) complain(writeError(failure));
        return false;
    }

    // Each report's rows once more, from the file or from what standard input gave, each with
    // the place of its path given.
    template <typename Each>
    bool forEachRow(const ShardReport& report, const Each& each) {
        ShardRows rows(report);
        if (const int failure = rows.open()) {
            complain(report.name, platform::systemReason(failure));
            return false;
        }
        while (std::optional<QByteArray> row = rows.next()) {
            if (!each(*row, rows.given())) return false;
        }
        if (!rows.changed()) return true;
        complain(report.name, QStringLiteral("changed while it was merged"));
        return false;
    }

    // The fields of a row of a report.
    std::optional<RecordFields> fieldsOf(const ShardReport& report, const QByteArray& row) const {
        return report.format == ReportFormat::Csv ? csvRecordFields(columns_, row)
                                                  : jsonRecordFields(row);
    }

    // The columns of CSV reports without a header, from how many fields their rows have.
    std::vector<QByteArray> headerlessColumns(ReportKind kind,
                                              const std::vector<ShardReport>& reports) {
        std::size_t fieldCount = 0;
        for (const ShardReport& report : reports) {
            forEachRow(report, [&](const QByteArray& row, std::int64_t) {
                fieldCount = csvFields(row).size();
                return false;
            });
            if (fieldCount != 0) break;
        }
        return csvColumns(kind, fieldCount);
    }

    // Reads every row once before anything is written, so that a report with a row that is
    // none of its kind's is refused whole; returns what the reports hold beyond their kind.
    std::optional<ReportShape> check(const std::vector<ShardReport>& reports) {
        const ReportKind kind = reports.front().line.kind;
        const bool csv = reports.front().format == ReportFormat::Csv;
        std::vector<QByteArray> names;
        if (csv) {
            const QByteArray& header = reports.front().header;
            columns_ = header.isEmpty() ? headerlessColumns(kind, reports) : csvFields(header);
            names = columns_;
        }
        // The rows summed as the merged report will sum them, so that a total too large to be
        // a count's is refused before anything is written.
        MergedRows sums(kind, ReportFormat::Csv, {}, -1);
        for (const ShardReport& report : reports) {
            if (!sums_.add(report.line.totals)) {
                complain(report.name, QStringLiteral("not a report of orvinta-count: the totals of "
                                                     "the shards do not fit in a count"));
                return std::nullopt;
            }
            std::int64_t at = 0;
            const bool read = forEachRow(report, [&](const QByteArray& row, std::int64_t) {
                ++at;
                const std::optional<RecordFields> fields = fieldsOf(report, row);
                const bool added = fields && sums.add(*fields);
                if (!added && sums.overflowed()) {
                    complain(report.name, QStringLiteral("not a report of orvinta-count: row %1 "
                                                         "makes a total too large for a count")
                                              .arg(at));
                    return false;
                }
                if (!added) {
                    complain(report.name, QStringLiteral("not a report of orvinta-count: row %1 "
                                                         "is no row of a %2 report")
                                              .arg(at)
                                              .arg(QLatin1String(reportKindName(kind))));
                    return false;
                }
                if (!csv) {
                    for (const auto& [name, value] : *fields)
                        if (std::find(names.begin(), names.end(), name) == names.end())
                            names.push_back(name);
                }
                return true;
            });
            if (!read) failed_ = true;
        }
        if (failed_) return std::nullopt;
        ReportShape shape = shapeOfFields(kind, names);
        // A header and a byte order mark as the shards' reports have them, or as asked.
        shape.header = options_.header && (!csv || !reports.front().header.isEmpty());
        shape.csvBom = options_.format == ReportFormat::Csv &&
                       (options_.csvBom || reports.front().byteOrderMark);
        return shape;
    }

    // The shards' rows in the order of one count: each time the first of their next rows, by
    // where one count writes it (each shard's report is in that order), so that the merged
    // report is that of one count, whatever the shards; one row a shard in memory.
    bool write(const std::vector<ShardReport>& reports, const ReportShape& shape) {
        const ReportKind kind = reports.front().line.kind;
        MergedRows merged(kind, options_.format, shape, out_,
                          options_.format == ReportFormat::Html
                              ? makeHtmlReport(htmlContextOf(options_), shape, out_)
                              : nullptr);
        if (!emit(merged.header())) return false;
        struct Next {
            std::unique_ptr<ShardRows> rows;
            RecordFields fields;
            WalkPlace place;
        };
        std::vector<Next> next(reports.size());
        // Takes the next row of shard i; false at its end, or when it cannot be read.
        const auto advance = [&](std::size_t i) {
            const std::optional<QByteArray> row = next[i].rows->next();
            if (!row) {
                if (next[i].rows->changed())
                    complain(reports[i].name, QStringLiteral("changed while it was merged"));
                return false;
            }
            std::optional<RecordFields> fields = fieldsOf(reports[i], *row);
            std::optional<WalkPlace> place =
                fields ? MergedRows::placeOf(kind, *fields, next[i].rows->given()) : std::nullopt;
            if (!place) {
                complain(reports[i].name, QStringLiteral("changed while it was merged"));
                return false;
            }
            next[i].fields = std::move(*fields);
            next[i].place = std::move(*place);
            return true;
        };
        // The shards whose next row comes first at the top; of two at one place, the first shard.
        const auto later = [&](std::size_t a, std::size_t b) {
            if (walksBefore(next[b].place, next[a].place)) return true;
            return !walksBefore(next[a].place, next[b].place) && b < a;
        };
        std::vector<std::size_t> heap;
        for (std::size_t i = 0; i < reports.size(); ++i) {
            next[i].rows = std::make_unique<ShardRows>(reports[i]);
            if (const int failure = next[i].rows->open()) {
                complain(reports[i].name, platform::systemReason(failure));
                return false;
            }
            if (advance(i))
                heap.push_back(i);
            else if (failed_)
                return false;
        }
        std::make_heap(heap.begin(), heap.end(), later);
        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end(), later);
            const std::size_t i = heap.back();
            if (!emit(merged.row(next[i].fields))) return false;
            if (advance(i)) {
                std::push_heap(heap.begin(), heap.end(), later);
            } else {
                if (failed_) return false;
                heap.pop_back();
            }
        }
        // The shards' own totals: exact where the rows leave them in doubt.
        merged.takeTotals(sums_);
        if (!emit(merged.total()) || !flush()) return false;
        const QString failure = merged.close();
        if (failure.isEmpty()) return true;
        complain(failure);
        return false;
    }

    const Options& options_;
    const CountCommand::Streams streams_;
    int out_ = streams_.out;
    std::vector<QByteArray> columns_;  // of the CSV reports
    ShardTotals sums_;                 // of the shards' lines
    QByteArray pending_;               // rows not yet written
    bool failed_ = false;
};

}  // namespace

int mergeReports(const Options& options, CountCommand::Streams streams) {
    return Merge(options, streams).run();
}

}  // namespace cli
