/*
 * Writes a row's cells as a CSV record or a JSON object, walking columns and cells by the same
 * index, so the cells must stand in the order of the columns. A column's type picks how its cell
 * is written, and the cell's state whether it is written at all. The last name's CSV form is kept
 * between rows in mutable members, so one object must not serve two threads at once.
 */
#include "reports/table_rows.h"

#include "reports/name_forms.h"
#include "system/file_name.h"

namespace cli {

namespace {

using State = RowCells::State;

QByteArray csvText(const QString& text) {
    return csvField(nameBytes(platform::readableFileName(text)));
}

QByteArray base64Bytes(const QString* name) {
    return name && hasUndecodableBytes(*name) ? nameBytes(*name).toBase64() : QByteArray();
}

}  // namespace

QByteArray TableRows::csvHeader() const {
    QByteArray line;
    for (const Column& column : columns_) {
        if (!line.isEmpty()) line += ',';
        line += column.name;
    }
    return line + "\r\n";
}

const QByteArray& TableRows::csvName(const QString& name) const {
    // named_ matters for an empty first name, which equals the initial lastName_ and would
    // otherwise pass as already converted.
    if (!named_ || name != lastName_) {
        lastName_ = name;
        lastCsvName_ = csvText(name);
        named_ = true;
    }
    return lastCsvName_;
}

void TableRows::csvRow(const RowCells& cells, RowText& out) const {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (i > 0) out += ',';
        const RowCells::Cell& cell = cells[i];
        // The comma is out already, so a cell that is not given leaves an empty field and the
        // record keeps its number of fields: a, nothing, c becomes a,,c.
        if (cell.state != State::Given) continue;
        switch (columns_[i].type) {
            case ColumnType::Name:
                out += csvName(*cell.value);
                break;
            case ColumnType::Bytes:
                out += base64Bytes(cells[static_cast<std::size_t>(columns_[i].of)].value);
                break;
            case ColumnType::Text:
                out += csvText(*cell.value);
                break;
            case ColumnType::Word:
            case ColumnType::Integer:
            case ColumnType::Decimal:
                out += cell.text;
                break;
        }
    }
    out += "\r\n";
}

void TableRows::jsonRow(const RowCells& cells, RowText& out) const {
    bool first = true;
    const auto key = [&](const char* name) {
        out += first ? "{\"" : ", \"";
        first = false;
        out += name;
        out += "\": ";
    };
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const Column& column = columns_[i];
        const RowCells::Cell& cell = cells[i];
        // Bytes columns are passed over because the Name case writes the exact bytes itself, right
        // after the name.
        if (cell.state == State::Absent || column.type == ColumnType::Bytes) continue;
        key(column.name);
        if (cell.state == State::Null) {
            out += "null";
            continue;
        }
        switch (column.type) {
            case ColumnType::Name:
                out += jsonString(*cell.value);
                if (hasUndecodableBytes(*cell.value)) {
                    out += ", \"";
                    out += column.name;
                    out += "_bytes\": \"";
                    out += nameBytes(*cell.value).toBase64();
                    out += '"';
                }
                break;
            case ColumnType::Text:
                out += jsonString(*cell.value);
                break;
            case ColumnType::Word:
                out += '"';
                // Put between quotes without escaping, so a word must hold no quote or backslash.
                out += cell.text;
                out += '"';
                break;
            case ColumnType::Bytes:
            case ColumnType::Integer:
            case ColumnType::Decimal:
                out += cell.text;
                break;
        }
    }
    // first is still true when no cell was written, and then the opening brace is lacking too.
    out += first ? "{}\n" : "}\n";
}

}  // namespace cli
