// The rows of the reports of a split count written again as one report: each CSV or JSON Lines
// record read back into the row that the report's writers take, written by them in the format
// asked for, and added to the totals that one count of the whole writes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "reports/report_kind.h"
#include "reports/report_writer.h"
#include "shards/shard_line.h"

namespace cli {

// A record's fields by their names, a name as its exact text; a JSON null is no field.
using RecordFields = std::map<QByteArray, QString, std::less<>>;

// The fields of a CSV record under columns; none when it has another number of fields.
std::optional<RecordFields> csvRecordFields(const std::vector<QByteArray>& columns,
                                            QByteArrayView record);

// The members of a JSON Lines record; none when it is no flat object.
std::optional<RecordFields> jsonRecordFields(QByteArrayView record);

// The columns of a CSV report of kind that has no header (--no-header), by the number of fields
// in its rows: each shape of a kind's report has a number of columns of its own.
std::vector<QByteArray> csvColumns(ReportKind kind, std::size_t fieldCount);

// What a report holds beyond its kind, as the names of its fields show it.
ReportShape shapeOfFields(ReportKind kind, const std::vector<QByteArray>& names);

class MergedRows {
public:
    // Rows of kind in format with shape; out is where a workbook is written.
    MergedRows(ReportKind kind, ReportFormat format, const ReportShape& shape, int out);
    ~MergedRows();
    MergedRows(const MergedRows&) = delete;
    MergedRows& operator=(const MergedRows&) = delete;

    // Whether fields are a row of a report of kind, as orvinta-count writes them.
    static bool isRow(ReportKind kind, const RecordFields& fields);

    QByteArray header() const { return writer_->header(); }
    // The row of fields, added to the totals; empty when fields are no row of the kind.
    QByteArray row(const RecordFields& fields);
    // Sets the totals' sums to those the shards counted, which hold even where the rows cannot
    // tell them (a path that could not be read at all, a file rejected on pages of two paper
    // sizes, the repeats); the paper sizes' sums stay those of the rows.
    void takeTotals(const ShardTotals& sums);
    QByteArray total() const { return writer_->total(totals_); }
    // Ends a workbook; why it could not be written, or an empty text.
    QString close() { return writer_->close(); }

private:
    const ReportKind kind_;
    std::unique_ptr<ReportWriter> writer_;
    Totals totals_;
};

}  // namespace cli
