// The report as an xlsx workbook, for a spreadsheet: one sheet of rows (continued on further
// sheets past a sheet's million rows) with its header row frozen and an autofilter, numbers as
// numbers, every name a text cell (never a formula, whatever it begins with), a name that is not
// UTF-8 with U+FFFD for each bad byte and its exact bytes in base64 in the bytes column; and a
// sheet of totals. Written by libxlsxwriter in its constant-memory mode, so that a report of a
// million files needs no more memory than one of ten.
#pragma once

#include <memory>

#include "reports/report_writer.h"

namespace cli {

// Rows go into the workbook (the writer returns no lines); close() writes it whole to out.
std::unique_ptr<ReportWriter> makeXlsxReport(ReportKind kind, const ReportShape& shape, int out);

}  // namespace cli
