// The report of pages: a row for each image of each file's main chain (pages and other images)
// with what it is, and for a file that could not be counted one row with its reason.
#pragma once

#include <memory>

#include "cli/report_writer.h"

namespace cli {

// check: with more than the count, each row also says which check its file passed; rejected:
// each row also says why the acceptance rules reject its image.
std::unique_ptr<ReportWriter> makePagesReportWriter(ReportFormat format, imaging::Check check,
                                                    bool rejected = false);

}  // namespace cli
