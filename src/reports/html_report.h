// The bill as one HTML page to hand over with a delivery: what was counted, when, by which
// version and rules, and its totals at the top; the delivery by paper size and colour; pictures
// of pages per batch, of the paper and colour mix and of the resolutions, each with its figures
// as text; the files the rules rejected and those that could not be counted; then the bill per
// batch. One self-contained file: inline CSS and SVG, no script, and a Content-Security-Policy
// that lets the page load and run nothing.
//
// The summary comes first but is known only at the end, so the page is written whole at close().
// Until then it holds only what stays small: the delivery's tally, the largest batches for the
// chart, the pages per resolution, and the first kHtmlListCap entries of each list with the count
// of the rest. The bill's rows, one per batch, paper size and colour, however many, wait in an
// unlinked temporary file.
#pragma once

#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>

#include "reports/report_writer.h"

namespace cli {

// How many rejected files, and how many files not counted, the page names; the rest it counts.
inline constexpr std::size_t kHtmlListCap = 200;
// How many batches the chart of pages per batch draws; the others share one bar.
inline constexpr std::size_t kHtmlChartBars = 15;

// What the page says of the count besides its rows.
struct HtmlReportContext {
    std::vector<QString> folders;  // what was counted (the FOLDER operands, or a list's file)
    QString when;                  // when the count began, as the page shows it
    QByteArray version;            // the program's
    std::vector<QString> rules;    // the acceptance rules, as given
    QString batches;               // what a row of the bill is: "folder", "FOLDER (-s)", ...
    // The rows were read back from shards' reports (--merge), which name no files: the lists of
    // rejected and uncounted files are then not on the page, only their numbers.
    bool fromShards = false;
};

// Rows go into the page (the writer returns no lines); close() writes it whole to out.
std::unique_ptr<ReportWriter> makeHtmlReport(HtmlReportContext context, const ReportShape& shape,
                                             int out);

}  // namespace cli
