// What an HTML report says of the count that made it, from the command line.
#pragma once

#include "cli/options.h"
#include "reports/html_report.h"

namespace cli {

// The folders, the time now, the version, the rules and what a batch is, as options ask them.
HtmlReportContext htmlContextOf(const Options& options);

}  // namespace cli
