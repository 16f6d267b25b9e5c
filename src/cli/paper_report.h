// The report of paper, a bill: for each folder a row per paper size and colour that its pages
// have, with the pages, their A4 equivalents and square metres; in text, the totals of each
// paper size and colour over all folders after them.
#pragma once

#include <memory>

#include "cli/report_writer.h"

namespace cli {

// rejected: each row also counts the files of its pages that the acceptance rules rejected.
std::unique_ptr<ReportWriter> makePaperReportWriter(ReportFormat format, bool rejected = false);

}  // namespace cli
