// The text reports of folders and of files with what the acceptance rules rejected: a writer
// that adds to each row of another the rejected files of a folder, or the reasons of a file.
// (The other formats have the rules' column among the report's columns.)
#pragma once

#include <memory>

#include "reports/report_writer.h"

namespace cli {

// writer's text rows (of kind Folders or Files) with what was rejected at their end.
std::unique_ptr<ReportWriter> withRejectedColumn(std::unique_ptr<ReportWriter> writer,
                                                 ReportKind kind);

// The reasons of a file as its field gives them, joined with "; ".
QString rejectedText(const FileRow& row);

}  // namespace cli
