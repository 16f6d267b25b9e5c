// The report of pages in text, for a person: a row for each image of each file's main chain
// (pages and other images) with what it is, aligned in columns, and for a file that could not
// be counted one row with its reason. (CSV, JSON Lines and xlsx come from the report's columns.)
#pragma once

#include <memory>

#include "reports/report_writer.h"

namespace cli {

// With more than the count checked (shape.check), each row also says which check its file passed;
// with rules (shape.rejected), why they reject its image; the header as shape has it.
std::unique_ptr<ReportWriter> makeTextPagesWriter(const ReportShape& shape);

}  // namespace cli
