// The reports of folders and of files with what the acceptance rules rejected: a writer that
// adds to each row of another the rejected files of a folder, or the reasons of a file.
#pragma once

#include <memory>

#include "reports/report_writer.h"

namespace cli {

// writer's rows (of kind Folders or Files, in format) with a "rejected" field at their end.
std::unique_ptr<ReportWriter> withRejectedColumn(std::unique_ptr<ReportWriter> writer,
                                                 ReportKind kind, ReportFormat format);

// The reasons of a file as its field gives them, joined with "; ".
QString rejectedText(const FileRow& row);

}  // namespace cli
