// The rows of any kind of report in CSV and in JSON Lines, from its columns and a row's cells:
// one writer of each format for every kind, so that no kind spells out its own fields.
#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

#include "reports/report_schema.h"
#include "reports/row_text.h"

namespace cli {

class TableRows {
public:
    explicit TableRows(std::vector<Column> columns) : columns_(std::move(columns)) {}

    const std::vector<Column>& columns() const { return columns_; }

    // The CSV header line: the columns' names, CR LF.
    QByteArray csvHeader() const;
    // RFC 4180, CR LF after the record, valid UTF-8 throughout: a name that is not UTF-8 has
    // U+FFFD for each bad byte, and its exact bytes in base64 in its bytes column.
    void csvRow(const RowCells& cells, RowText& out) const;
    // A flat JSON object and LF: an absent cell leaves its member out, a null one is null, and a
    // name that is not UTF-8 is readable in its string and exact in the base64 of key_bytes
    // after it.
    void jsonRow(const RowCells& cells, RowText& out) const;

private:
    // A name's CSV field, kept for the rows of one file's images that repeat it.
    const QByteArray& csvName(const QString& name) const;

    std::vector<Column> columns_;
    mutable QString lastName_;
    mutable QByteArray lastCsvName_;
    mutable bool named_ = false;
};

}  // namespace cli
