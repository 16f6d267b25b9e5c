// The report of paper, a bill, in text for a person: for each folder a line per paper size and
// colour that its pages have, with its files, pages, A4 equivalents and square metres, and a line
// of its files that could not be counted; then the totals of each paper size and colour over all
// folders, each the sum of the lines above it as they are written. (CSV, JSON Lines and xlsx come
// from the report's columns.)
#pragma once

#include <memory>

#include "reports/report_writer.h"

namespace cli {

// With rules (shape.rejected), each line also says how many of its pages they rejected and
// accepted, and the A4 equivalents accepted; the header as shape has it.
std::unique_ptr<ReportWriter> makeTextPaperWriter(const ReportShape& shape);

}  // namespace cli
