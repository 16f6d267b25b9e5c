// The columns of each kind of report, declared once: the CSV header and fields, the JSON members,
// the workbook's columns and cells, and the merge's reading of a report back all come from here,
// so that every format of a kind has the same columns in the same order.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QString>

#include "reports/report_kind.h"

namespace cli {

struct ReportShape;

enum class ColumnType {
    Name,     // a file's or folder's name: readable UTF-8 in every format, exact in its bytes
    Bytes,    // the base64 of the name before it, where that name is not UTF-8 (else empty)
    Text,     // a message: a reason, the rules' reasons
    Word,     // one of a few fixed words: a check, a kind of image, a paper class, a colour
    Integer,  // a count
    Decimal,  // a number with its digits as written (a resolution, millimetres, A4 equivalents)
};

struct Column {
    const char* name;
    ColumnType type;
    int of = -1;  // a bytes column: the place of its name's column
};

// The columns of a report of kind with shape, in their order. New columns go at the end, so that
// a script that reads a report by the place of its columns keeps reading the ones it knew.
std::vector<Column> reportColumns(ReportKind kind, const ReportShape& shape);

// The columns' names, in their order.
std::vector<QByteArray> columnNamesOf(const std::vector<Column>& columns);

// The values of one row, a cell for each column in order. A cell is absent (a row of its kind
// has no such value: JSON leaves the member out), null (the value is not known: JSON's null) or
// given. Cells refer to texts that outlive the row's writing, or to the row's own numbers.
class RowCells {
public:
    enum class State : unsigned char { Absent, Null, Given };
    struct Cell {
        State state = State::Absent;
        std::string_view text;           // Word, Integer, Decimal: the row's own copy
        const QString* value = nullptr;  // Name, Text
    };

    RowCells() = default;
    RowCells(const RowCells&) = delete;
    RowCells& operator=(const RowCells&) = delete;

    void absent(std::size_t count = 1) { cells_.insert(cells_.end(), count, Cell{}); }
    void null() { cells_.push_back({State::Null, {}, nullptr}); }
    // A word or number in its text, copied; an empty text is null.
    void text(std::string_view text);
    void text(const char* text) { this->text(std::string_view(text)); }
    void text(const QByteArray& bytes) {
        text(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    void integer(std::int64_t value);
    // A name or a message; value must outlive the row's writing.
    void value(const QString& value) { cells_.push_back({State::Given, {}, &value}); }
    // A bytes column: nothing to give, the writer takes the bytes from the name it is of.
    void bytes() { cells_.push_back({State::Given, {}, nullptr}); }

    const Cell& operator[](std::size_t i) const { return cells_[i]; }
    std::size_t size() const { return cells_.size(); }
    void clear();

private:
    std::vector<Cell> cells_;
    // The texts of the cells: a row's few short ones fit here, and longer ones (a field of a
    // merged report) go to a list whose strings never move.
    char held_[1024];
    std::size_t heldUsed_ = 0;
    std::deque<std::string> longer_;
};

}  // namespace cli
