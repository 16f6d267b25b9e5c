// Whether the report that -o names would replace a file that the count reads: a file named to
// count, a TIFF file in a folder being counted (or below it, with -r), the list of paths or the
// log. The count reads the old file while its report is written beside it, but the report would
// then take its place.
#pragma once

#include <vector>

#include <QString>

#include "cli/options.h"

namespace cli {

// Why -o (options.output) may not be written, as orvinta-count says it after the file's name;
// empty when it may. paths: the FOLDER and FILE operands.
QString outputReplacesInput(const Options& options, const std::vector<QString>& paths);

}  // namespace cli
