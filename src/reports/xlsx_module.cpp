// orvinta-xlsx.so: the libxlsxwriter functions of the workbook report, for the program to load
// when a report is a workbook (see xlsx_functions.h).
#include "reports/xlsx_functions.h"

extern "C" __attribute__((visibility("default"))) const cli::XlsxFunctions*
orvinta_xlsx_functions() {
    static const cli::XlsxFunctions functions{
        &::workbook_new_opt,       &::workbook_add_format,    &::workbook_add_worksheet,
        &::workbook_close,         &::lxw_workbook_free,      &::format_set_bold,
        &::worksheet_write_string, &::worksheet_write_number, &::worksheet_set_column,
        &::worksheet_freeze_panes, &::worksheet_autofilter,   &::lxw_strerror,
        &::format_set_num_format};
    return &functions;
}
