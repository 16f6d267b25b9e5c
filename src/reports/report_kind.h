// What a report is of, and the format it is written in.
#pragma once

namespace cli {

enum class ReportKind { Folders, Files, Pages, Paper };
enum class ReportFormat { Text, Csv, Json, Xlsx, Html };

}  // namespace cli
