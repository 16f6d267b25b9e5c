/*
 * Lays out the text rows of the folders and files reports and picks the writer for a kind of
 * report in a format of lines. Formats other than text go to the table report, and text pages and
 * bills to writers of their own; the two classes here serve the rest. They keep a copy of the
 * shape and no other state, so a row depends on nothing written before it, and the sums of the
 * last line come from the caller.
 */
#include "reports/report_writer.h"

#include "reports/name_forms.h"
#include "reports/pages_report.h"
#include "reports/paper_report.h"
#include "reports/rejected_column.h"
#include "reports/table_report.h"

namespace cli {
namespace {

QByteArray number(std::int64_t value) {
    // std::int64_t is long on some platforms and long long on others; the cast picks the same
    // overload on each.
    return QByteArray::number(static_cast<qlonglong>(value));
}

// Text: the numbers right-aligned in columns wide enough for ten digits, the name last, so that
// the rows line up without waiting for the widest one.
constexpr int kNumberWidth = 10;

QByteArray column(const QByteArray& text) {
    // Nothing is cut: 42 becomes eight blanks, the digits and two blanks, while a number of eleven
    // digits pushes the rest of its row to the right.
    return text.rightJustified(kNumberWidth, ' ') + "  ";
}

class TextFolders : public ReportWriter {
public:
    explicit TextFolders(const ReportShape& shape) : shape_(shape) {}
    QByteArray header() const override {
        if (!shape_.header) return {};
        QByteArray line = column("FILES") + column("PAGES") + column("ERRORS");
        if (shape_.treeTotals)
            line += column("ALL FILES") + column("ALL PAGES") + column("ALL ERRORS");
        return line + "FOLDER\n";
    }
    QByteArray folderRow(const FolderRow& row) const override {
        const int columns = shape_.treeTotals ? 6 : 3;
        // A dash fills each number column, since zeros would read as a folder without files.
        if (!row.read) {
            return column("-").repeated(columns) + readableName(row.folder) + ": " +
                   readableName(row.error) + '\n';
        }
        QByteArray line =
            column(number(row.files)) + column(number(row.pages)) + column(number(row.errors));
        if (shape_.treeTotals && row.tree)
            line += column(number(row.tree->files)) + column(number(row.tree->pages)) +
                    column(number(row.tree->errors));
        line += readableName(row.folder) + otherImagesNote(row.otherImages);
        if (!row.error.isEmpty()) line += "  (" + readableName(row.error) + ')';
        return line + '\n';
    }
    QByteArray fileRow(const FileRow&) const override { return {}; }
    QByteArray total(const Totals& totals) const override {
        // A single row needs no sum, but an interrupted count gets this line even with no rows, so
        // that its numbers are not taken for the whole.
        if (totals.rows < 2 && !totals.interrupted) return {};
        QByteArray line = column(number(totals.files)) + column(number(totals.pages)) +
                          column(number(totals.errors));
        // Left blank, as the sub-trees of nested folders overlap and a sum of them would count
        // files more than once.
        if (shape_.treeTotals) line += column("") + column("") + column("");
        return line + (totals.interrupted ? "total, interrupted" : "total") +
               otherImagesNote(totals.otherImages) + '\n';
    }

private:
    const ReportShape shape_;
};

class TextFiles : public ReportWriter {
public:
    explicit TextFiles(const ReportShape& shape) : shape_(shape) {}
    QByteArray header() const override {
        if (!shape_.header) return {};
        // VERIFIED and its two blanks make up the ten characters that the rows give to the check's
        // name.
        return column("PAGES") + "VERIFIED  PATH\n";
    }
    QByteArray folderRow(const FolderRow&) const override { return {}; }
    QByteArray fileRow(const FileRow& row) const override {
        // Absent pages mean a failure; a counted file with 0 pages takes the row below.
        if (!row.pages) {
            return column("-") + QByteArray("-").leftJustified(10, ' ') + readableName(row.path) +
                   ": " + readableName(row.error) + '\n';
        }
        return column(number(*row.pages)) +
               QByteArray(checkName(row.verified)).leftJustified(10, ' ') + readableName(row.path) +
               otherImagesNote(row.otherImages) + checkNote(row.notes) + '\n';
    }
    QByteArray total(const Totals& totals) const override {
        if (totals.rows < 2 && !totals.interrupted) return {};
        return column(number(totals.pages)) + QByteArray().leftJustified(10, ' ') +
               (totals.interrupted ? "total, interrupted: " : "total: ") +
               counted(totals.files, "file", "files") + ", " +
               counted(totals.errors, "error", "errors") + otherImagesNote(totals.otherImages) +
               '\n';
    }

private:
    const ReportShape shape_;
};

}  // namespace

QByteArray otherImagesNote(std::int64_t otherImages) {
    if (otherImages == 0) return {};
    return " (+" + number(otherImages) + (otherImages == 1 ? " other image)" : " other images)");
}

QByteArray checkNote(const imaging::CheckNotes* notes) {
    if (!notes) return {};
    QByteArray note;
    if (notes->emptyBlocks > 0)
        note += " (sparse: " + counted(notes->emptyBlocks, "empty block", "empty blocks") + ')';
    if (notes->notChecked) note += " (not checked: " + readableName(*notes->notChecked) + ')';
    return note;
}

QByteArray shapedHeader(ReportFormat format, const ReportShape& shape, const QByteArray& header) {
    // The mark belongs to the start of the file and not to the header, so it stays when the header
    // is left out.
    const QByteArray mark =
        format == ReportFormat::Csv && shape.csvBom ? kByteOrderMark.toByteArray() : QByteArray();
    return shape.header ? mark + header : mark;
}

std::unique_ptr<ReportWriter> makeReportWriter(ReportKind kind, ReportFormat format,
                                               const ReportShape& shape) {
    if (format != ReportFormat::Text) return makeTableReport(kind, format, shape);
    switch (kind) {
        case ReportKind::Folders:
        case ReportKind::Files:
            break;
        case ReportKind::Pages:
            return makeTextPagesWriter(shape);
        case ReportKind::Paper:
            return makeTextPaperWriter(shape);
    }
    ReportShape plain = shape;
    // The rejected column comes from withRejectedColumn, which wraps the finished writer, so the
    // writer inside gets a shape without it.
    plain.rejected = false;
    std::unique_ptr<ReportWriter> writer;
    if (kind == ReportKind::Folders)
        writer = std::make_unique<TextFolders>(plain);
    else
        writer = std::make_unique<TextFiles>(plain);
    // A local named inside a conditional is not moved implicitly as a plainly returned one is, and
    // a unique_ptr cannot be copied, hence the second move.
    return shape.rejected ? withRejectedColumn(std::move(writer), kind) : std::move(writer);
}

QByteArray counted(std::int64_t count, const char* singular, const char* plural) {
    return number(count) + ' ' + (count == 1 ? singular : plural);
}

std::vector<BillLine> billLinesOf(const FolderRow& row) {
    // The pages and the errors of a bill have to cover the same folders, so the sub-tree's are
    // used only when both are there.
    if (row.treePaper && row.tree) return billLines(*row.treePaper, row.tree->errors);
    return billLines(row.paper, row.errors);
}

const char* checkName(imaging::Check check) {
    switch (check) {
        case imaging::Check::Count:
            break;
        case imaging::Check::Extents:
            return "extents";
        case imaging::Check::Decode:
            return "decode";
    }
    return "count";
}

}  // namespace cli
