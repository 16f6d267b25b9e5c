// The rows of the reports of a split count written again as one report: each CSV or JSON Lines
// record read back into the row that the report's writers take, written by them in the format
// asked for, and added to the totals that one count of the whole writes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "reports/report_kind.h"
#include "reports/report_writer.h"
#include "shards/shard_line.h"
#include "shards/walk_order.h"

namespace cli {

// A record's fields by their names, a name as its exact text; a JSON null is no field.
struct RecordFields : std::map<QByteArray, QString, std::less<>> {
    using map::map;
    // Of a JSON record: its members that are strings, which a count never writes for a number
    // nor a number for a name.
    bool json = false;
    std::set<QByteArray, std::less<>> strings;
};

// The fields of a CSV record under columns; none when it has another number of fields or a NUL.
std::optional<RecordFields> csvRecordFields(const std::vector<QByteArray>& columns,
                                            QByteArrayView record);

// The members of a JSON Lines record; none when it is no flat object, names a member twice or
// holds a NUL.
std::optional<RecordFields> jsonRecordFields(QByteArrayView record);

// The columns of a CSV report of kind that has no header (--no-header), by the number of fields
// in its rows: each shape of a kind's report has a number of columns of its own.
std::vector<QByteArray> csvColumns(ReportKind kind, std::size_t fieldCount);

// What a report holds beyond its kind, as the names of its fields show it.
ReportShape shapeOfFields(ReportKind kind, const std::vector<QByteArray>& names);

class MergedRows {
public:
    // Rows of kind in format with shape; out is where a workbook is written. page: the writer of
    // a format of its own (an HTML page) instead of format's.
    MergedRows(ReportKind kind, ReportFormat format, const ReportShape& shape, int out,
               std::unique_ptr<ReportWriter> page = nullptr);
    ~MergedRows();
    MergedRows(const MergedRows&) = delete;
    MergedRows& operator=(const MergedRows&) = delete;

    // Whether fields are a row of a report of kind, as orvinta-count writes them.
    static bool isRow(ReportKind kind, const RecordFields& fields);
    // Where one count writes the row of fields of a report of kind, below the path given at
    // given; none when fields name no folder or path.
    static std::optional<WalkPlace> placeOf(ReportKind kind, const RecordFields& fields,
                                            std::int64_t given);
    // Adds the row of fields to the totals, without writing it: false when fields are no row of
    // the kind as orvinta-count writes them, or a total would not fit in 64 bits.
    bool add(const RecordFields& fields);
    // Whether a total would not have fitted.
    bool overflowed() const { return overflowed_; }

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
    BillLine billSums_;  // of the bill's lines, checked to fit
    bool overflowed_ = false;
};

}  // namespace cli
