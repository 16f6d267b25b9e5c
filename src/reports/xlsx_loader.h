// Loads the module of the workbook report's functions (orvinta-xlsx.so) when a report is a
// workbook.
#pragma once

#include <QString>

#include "reports/xlsx_functions.h"

namespace cli {

// The table, the module loaded at the first call (from the program's library folder once
// installed, from beside the program otherwise); none when it cannot be, failure then saying so
// as xlsxUnavailable() does.
const XlsxFunctions* xlsxFunctions(QString& failure);

// Why a workbook cannot be written, as a message ("cannot load the xlsx writer: ..."); empty
// when the module is loaded.
QString xlsxUnavailable();

}  // namespace cli
