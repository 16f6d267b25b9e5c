#include "cli/report_sink.h"

#include <cerrno>
#include <cstddef>

#include "cli/console.h"
#include "cli/html_context.h"
#include "reports/html_report.h"
#include "reports/name_forms.h"
#include "reports/report_records.h"
#include "reports/whole_write.h"
#include "reports/xlsx_report.h"
#include "shards/shard_line.h"

namespace cli {
namespace {

ReportShape shapeOf(const Options& options) {
    return {.treeTotals = options.totals == TotalsKind::Tree,
            .header = options.header,
            .csvBom = options.csvBom,
            .check = options.check,
            .rejected = !options.rules.empty()};
}

std::unique_ptr<ReportWriter> writerFor(const Options& options, int out) {
    if (options.format == ReportFormat::Xlsx)
        return makeXlsxReport(options.report, shapeOf(options), out);
    if (options.format == ReportFormat::Html)
        return makeHtmlReport(htmlContextOf(options), shapeOf(options), out);
    return makeReportWriter(options.report, options.format, shapeOf(options));
}

}  // namespace

ReportSink::ReportSink(const Options& options, int out, bool besideProgress, Console& console)
    : options_(options),
      out_(out),
      besideProgress_(besideProgress),
      console_(console),
      writer_(writerFor(options, out)) {}

void ReportSink::header() {
    emit(writer_->header());
}

void ReportSink::folderRow(const FolderRow& row) {
    emitRow(writer_->folderRow(row));
    totals_.rejected += row.rejected;
    if (options_.report == ReportKind::Folders || options_.report == ReportKind::Paper) {
        addToTotals(row.files, row.pages, row.errors);
        totals_.otherImages += row.otherImages;
        if (options_.report == ReportKind::Paper)
            totals_.paper.add(billLines(row.paper, row.errors));
        if (!row.read) ++totals_.unreadFolders;
    }
}

void ReportSink::failureRow(const FileRow& row) {
    emitRow(writer_->fileRow(row));
    ++totals_.unreadFolders;
}

void ReportSink::fileRow(const FileRow& row) {
    emitRow(writer_->fileRow(row));
    if (options_.report == ReportKind::Files || options_.report == ReportKind::Pages) {
        addToTotals(1, row.pages.value_or(0), row.pages ? 0 : 1);
        totals_.otherImages += row.otherImages;
    }
}

void ReportSink::total(bool interrupted, std::int64_t repeats) {
    totals_.interrupted = interrupted;
    totals_.repeats = repeats;
    if (!outputFailed_) emit(writer_->total(totals_));
}

void ReportSink::shardLine(const Shard& shard, const QByteArray& runKey) {
    // With the shard's totals, which a merge adds up instead of guessing them from the rows.
    emit(cli::shardLine(
        options_.format,
        {shard, options_.report, rowsWritten_, runKey, ShardTotals::of(totals_), {}, 0}, digest_));
}

void ReportSink::close() {
    if (outputFailed_) return;
    const QString failure = writer_->close();
    if (failure.isEmpty()) return;
    outputFailed_ = true;
    if (!options_.quiet) console_.printLine("orvinta-count: " + readableName(failure));
}

void ReportSink::addToTotals(std::int64_t files, std::int64_t pages, std::int64_t errors) {
    ++totals_.rows;
    totals_.files += files;
    totals_.pages += pages;
    totals_.errors += errors;
}

void ReportSink::emitRow(const QByteArray& line) {
    if (line.isEmpty() || outputFailed_) return;
    // A shard's line counts the records that a merge reads: a file's images in the report of
    // pages, a folder's paper sizes in the bill.
    rowsWritten_ += options_.shard ? recordCount(options_.format, line) : 1;
    if (options_.shard && given_ != givenWritten_) {
        emit(givenLine(options_.format, given_));
        givenWritten_ = given_;
    }
    emit(line);
}

void ReportSink::emit(const QByteArray& lines) {
    if (lines.isEmpty() || outputFailed_) return;
    // The shard line's digest binds it to every byte before it.
    if (options_.shard) digest_ = shardHash(lines, digest_);
    // On the terminal that shows the progress line, the line is cleared before the rows.
    const int failure = besideProgress_ ? console_.writeBeside(out_, lines)
                                        : cli::writeRows(out_, lines.constData(),
                                                         static_cast<std::size_t>(lines.size()));
    if (failure != 0) outputFailedWith(failure);
}

void ReportSink::outputClosed(int failure) {
    if (failure != 0 && !outputFailed_) outputFailedWith(failure);
}

void ReportSink::outputFailedWith(int failure) {
    outputFailed_ = true;
    // A reader that has gone (head, a closed pager) wants no more: the end is quiet.
    if (failure != EPIPE && !options_.quiet)
        console_.printLine("orvinta-count: " + readableName(writeError(failure)));
}

}  // namespace cli
