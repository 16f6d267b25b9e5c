// The libxlsxwriter functions that the workbook report calls, in one table that a module of
// their own (orvinta-xlsx.so) hands out: the program loads libxlsxwriter, and the compression
// and cryptography libraries that come with it, only for a report that is a workbook, so that
// every other count starts without them (a few milliseconds each time, which a count split
// over many jobs pays in every one).
#pragma once

#include <xlsxwriter.h>

namespace cli {

struct XlsxFunctions {
    decltype(&::workbook_new_opt) workbookNewOpt;
    decltype(&::workbook_add_format) workbookAddFormat;
    decltype(&::workbook_add_worksheet) workbookAddWorksheet;
    decltype(&::workbook_close) workbookClose;
    decltype(&::lxw_workbook_free) workbookFree;
    decltype(&::format_set_bold) formatSetBold;
    decltype(&::worksheet_write_string) worksheetWriteString;
    decltype(&::worksheet_write_number) worksheetWriteNumber;
    decltype(&::worksheet_set_column) worksheetSetColumn;
    decltype(&::worksheet_freeze_panes) worksheetFreezePanes;
    decltype(&::worksheet_autofilter) worksheetAutofilter;
    decltype(&::lxw_strerror) strerror;
    decltype(&::format_set_num_format) formatSetNumFormat;
};

// What the module exports: a function of this name, taking nothing, returning the table.
inline constexpr char kXlsxFunctionsSymbol[] = "orvinta_xlsx_functions";
using XlsxFunctionsGetter = const XlsxFunctions* (*)();

}  // namespace cli
