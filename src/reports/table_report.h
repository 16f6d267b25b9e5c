// Every kind of report in CSV and in JSON Lines: its rows' cells written by the format's one
// writer of rows, in the columns of the kind.
#pragma once

#include <memory>

#include "reports/report_writer.h"

namespace cli {

// format: Csv or Json.
std::unique_ptr<ReportWriter> makeTableReport(ReportKind kind, ReportFormat format,
                                              const ReportShape& shape);

}  // namespace cli
