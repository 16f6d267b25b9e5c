/*
 * Builds the column list of each kind of report and keeps the cells of the row being written. A
 * list starts from its kind's fixed columns, takes the optional ones that the shape asks for, and
 * is linked last, when each place is final. A row's cells are appended in that same order, and
 * clear() readies the object for the next row; the views of copied texts hold only until then.
 */
#include "reports/report_schema.h"

#include <charconv>
#include <cstring>

#include "reports/report_writer.h"

namespace cli {

namespace {

using Type = ColumnType;

// The fields of an image's row in the report of pages, after its path.
constexpr Column kImageColumns[] = {
    {"image", Type::Integer},
    {"kind", Type::Word},
    {"width", Type::Integer},
    {"length", Type::Integer},
    {"x_resolution", Type::Decimal},
    {"y_resolution", Type::Decimal},
    {"unit", Type::Word},
    {"width_mm", Type::Decimal},
    {"length_mm", Type::Decimal},
    {"paper", Type::Word},
    {"orientation", Type::Word},
    {"colour", Type::Word},
    {"bits", Type::Integer},
    {"samples", Type::Integer},
    {"compression", Type::Word},
};

// Gives each bytes column the place of the name it is of: its own name less "_bytes".
std::vector<Column> linked(std::vector<Column> columns) {
    for (Column& column : columns) {
        // The lengths must agree, so that a mere prefix is no match: path_bytes gives 10 - 6 = 4,
        // which path at place 0 has and path_bytes itself has not. Without a match, of stays -1.
        if (column.type != Type::Bytes) continue;
        const std::size_t length = std::strlen(column.name) - std::strlen("_bytes");
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (std::strlen(columns[i].name) == length &&
                std::strncmp(columns[i].name, column.name, length) == 0)
                column.of = static_cast<int>(i);
        }
    }
    return columns;
}

// What a check of the image data found besides its verdict: the empty blocks of a sparse file,
// and why a page could not be checked by this build.
void appendCheckNotes(std::vector<Column>& columns) {
    columns.insert(columns.end(), {{"empty_blocks", Type::Integer}, {"not_checked", Type::Text}});
}

std::vector<Column> folderColumns(const ReportShape& shape) {
    std::vector<Column> columns{{"folder", Type::Name},
                                {"files", Type::Integer},
                                {"pages", Type::Integer},
                                {"errors", Type::Integer}};
    // These go in the middle, so other_images moves from place 4 to place 7 and the columns after
    // it move along.
    if (shape.treeTotals)
        columns.insert(columns.end(), {{"tree_files", Type::Integer},
                                       {"tree_pages", Type::Integer},
                                       {"tree_errors", Type::Integer}});
    columns.insert(
        columns.end(),
        {{"other_images", Type::Integer}, {"error", Type::Text}, {"folder_bytes", Type::Bytes}});
    if (shape.rejected) columns.push_back({"rejected", Type::Integer});
    return columns;
}

std::vector<Column> fileColumns(const ReportShape& shape) {
    std::vector<Column> columns{
        {"path", Type::Name},     {"pages", Type::Integer},        {"error", Type::Text},
        {"verified", Type::Word}, {"other_images", Type::Integer}, {"path_bytes", Type::Bytes}};
    // Here and in the pages report rejected holds text, while in the folders and paper reports it
    // is a number.
    if (shape.rejected) columns.push_back({"rejected", Type::Text});
    if (shape.check != imaging::Check::Count) appendCheckNotes(columns);
    return columns;
}

// The places after the image fields depend on the shape: path_bytes is at 17 with neither a check
// nor rules, at 18 with one of them and at 19 with both.
std::vector<Column> pageColumns(const ReportShape& shape) {
    std::vector<Column> columns{{"path", Type::Name}};
    columns.insert(columns.end(), std::begin(kImageColumns), std::end(kImageColumns));
    columns.push_back({"error", Type::Text});
    if (shape.check != imaging::Check::Count) columns.push_back({"verified", Type::Word});
    if (shape.rejected) columns.push_back({"rejected", Type::Text});
    columns.push_back({"path_bytes", Type::Bytes});
    if (shape.check != imaging::Check::Count) appendCheckNotes(columns);
    return columns;
}

std::vector<Column> paperColumns(const ReportShape& shape) {
    std::vector<Column> columns{{"folder", Type::Name},
                                {"paper", Type::Word},
                                {"colour", Type::Word},
                                {"pages", Type::Integer},
                                {"a4_equivalents", Type::Decimal},
                                {"square_metres", Type::Decimal}};
    if (shape.rejected) columns.push_back({"rejected", Type::Integer});
    columns.push_back({"files", Type::Integer});
    if (shape.rejected)
        columns.insert(columns.end(), {{"rejected_pages", Type::Integer},
                                       {"accepted_pages", Type::Integer},
                                       {"accepted_a4_equivalents", Type::Decimal}});
    columns.push_back({"folder_bytes", Type::Bytes});
    return columns;
}

}  // namespace

std::vector<Column> reportColumns(ReportKind kind, const ReportShape& shape) {
    switch (kind) {
        // Folders leaves the switch for the return below it, which also serves a value outside the
        // enumeration.
        case ReportKind::Folders:
            break;
        case ReportKind::Files:
            return linked(fileColumns(shape));
        case ReportKind::Pages:
            return linked(pageColumns(shape));
        case ReportKind::Paper:
            return linked(paperColumns(shape));
    }
    return linked(folderColumns(shape));
}

std::vector<QByteArray> columnNamesOf(const std::vector<Column>& columns) {
    std::vector<QByteArray> names;
    names.reserve(columns.size());
    for (const Column& column : columns) names.emplace_back(column.name);
    return names;
}

void RowCells::text(std::string_view text) {
    if (text.empty()) {
        null();
        return;
    }
    // heldUsed_ never exceeds the buffer, so the subtraction cannot wrap. With 1020 bytes used, a
    // text of 10 goes to longer_, while a later one of 4 still fits here.
    if (text.size() <= sizeof held_ - heldUsed_) {
        char* const at = held_ + heldUsed_;
        std::memcpy(at, text.data(), text.size());
        heldUsed_ += text.size();
        cells_.push_back({State::Given, std::string_view(at, text.size())});
        return;
    }
    // A deque leaves its elements in place when it grows at the end. In a vector, a short string
    // kept inside its own object would move away from the view.
    const std::string& kept = longer_.emplace_back(text);
    cells_.push_back({State::Given, kept});
}

void RowCells::integer(std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room. It writes no terminator, hence the length from end.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void RowCells::clear() {
    // The cells go together with their texts, as the next row overwrites the buffer from its
    // start.
    cells_.clear();
    heldUsed_ = 0;
    longer_.clear();
}

}  // namespace cli
