// Where orvinta-count's report goes: its header, rows and total, as whole lines on standard
// output (or -o's file), or into a workbook written at the end; and the totals of the rows
// written. A closed pipe or a full disk ends the report.
#pragma once

#include <cstdint>
#include <memory>

#include <QByteArray>

#include "cli/options.h"
#include "reports/report_writer.h"

namespace cli {

class Console;

class ReportSink {
public:
    // out: standard output; besideProgress: it is the terminal that shows the progress line,
    // which console clears before the rows. console must outlive the sink.
    ReportSink(const Options& options, int out, bool besideProgress, Console& console);

    void header();
    // A folder's row, in the totals of a folder report.
    void folderRow(const FolderRow& row);
    // A row of a path that could not be read, in no totals.
    void failureRow(const FileRow& row);
    // A counted file's row (a count or its failure), in the totals of a file report.
    void fileRow(const FileRow& row);
    // Whether the report also takes the rows of files in a report of folders or paper.
    bool wantsFiles() const { return writer_->wantsFiles(); }
    bool wantsAcceptedFiles() const { return writer_->wantsAcceptedFiles(); }
    // The total line, unless the output failed; interrupted: the count ended before its end;
    // repeats: the files and folders left out, counted once already.
    void total(bool interrupted, std::int64_t repeats);
    // Ends a report written to a file of its own (xlsx): writes it out, unless the output failed.
    void close();
    // The output was closed, failing for the errno value failure (0: it did not): a failure
    // leaves the report as short as a failed write does.
    void outputClosed(int failure);
    // The rows that follow are of the path given at this place (SourcedPath::given): a shard's
    // report says so before them, when it is another than that of the rows before (the first
    // path's needs no word), so that a merge writes them where one count would.
    void atGiven(std::int64_t given) { given_ = given; }
    // The line that ends the report of a shard, with the count of the rows written.
    void shardLine(const Shard& shard, const QByteArray& runKey);

    // Whether a write failed (the report then ends).
    bool outputFailed() const { return outputFailed_; }

private:
    void addToTotals(std::int64_t files, std::int64_t pages, std::int64_t errors);
    // Writes whole lines to standard output.
    void emit(const QByteArray& lines);
    void emitRow(const QByteArray& line);
    // The output failed for the errno value failure: the report ends, and says so.
    void outputFailedWith(int failure);

    const Options& options_;
    const int out_;
    const bool besideProgress_;
    Console& console_;
    const std::unique_ptr<ReportWriter> writer_;
    Totals totals_;
    std::int64_t rowsWritten_ = 0;
    std::uint64_t digest_ = kShardHashStart;  // of the bytes written, for a shard's line
    std::int64_t given_ = 0;
    std::int64_t givenWritten_ = 0;  // the place said last
    bool outputFailed_ = false;
};

}  // namespace cli
