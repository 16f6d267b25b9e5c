/*
 * Turns the rows of a count into whole lines of text, CSV or JSON. makeReportWriter picks one
 * writer for a kind and a format, and hands the pages and paper kinds to factories of their own. A
 * writer keeps no running state: the sums come in through Totals, and a call that does not apply
 * to its kind or format returns an empty array. The CSV header is built from columnNames, so the
 * CSV rows must keep to that list and its order.
 */
#include "cli/report_writer.h"

#include "cli/name_forms.h"
#include "cli/pages_report.h"
#include "cli/paper_report.h"
#include "cli/rejected_column.h"
#include "system/file_name.h"

namespace cli {
namespace {

QByteArray number(std::int64_t value) {
    return QByteArray::number(static_cast<qlonglong>(value));
}

// Text: the numbers right-aligned in columns wide enough for ten digits, the name last, so that
// the rows line up without waiting for the widest one.
constexpr int kNumberWidth = 10;

// Pads on the left to ten bytes and adds two spaces. A longer text is not cut, so a number of
// eleven digits shifts the rest of its line by one instead of losing a digit.
QByteArray column(const QByteArray& text) {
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
        // One dash for each number column keeps the name under FOLDER: three columns of 12 bytes
        // put it at byte 36, six at byte 72.
        const int columns = shape_.treeTotals ? 6 : 3;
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
        // With one row the total would only repeat it. An interrupted count gets the line even
        // then, as it tells the reader that the report is incomplete.
        if (totals.rows < 2 && !totals.interrupted) return {};
        QByteArray line = column(number(totals.files)) + column(number(totals.pages)) +
                          column(number(totals.errors));
        // Totals holds no sums for the trees, so three blank columns keep the word under FOLDER.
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
        return column("PAGES") + "VERIFIED  PATH\n";
    }
    QByteArray folderRow(const FolderRow&) const override { return {}; }
    QByteArray fileRow(const FileRow& row) const override {
        // A missing count marks the failure, not a count of zero: a file with 0 pages takes the
        // ordinary row below.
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
        // Blanks stand in for the VERIFIED column. With 3 files, 12 pages and 1 error the line has
        // 12 under PAGES, then "total: 3 files, 1 error" under PATH.
        return column(number(totals.pages)) + QByteArray().leftJustified(10, ' ') +
               (totals.interrupted ? "total, interrupted: " : "total: ") +
               counted(totals.files, "file", "files") + ", " +
               counted(totals.errors, "error", "errors") + otherImagesNote(totals.otherImages) +
               '\n';
    }

private:
    const ReportShape shape_;
};

// CSV: RFC 4180, CR LF after every record, valid UTF-8 throughout: a name that is not UTF-8 has
// U+FFFD for each bad byte, and its exact bytes in base64 in the last column.
QByteArray csvName(const QString& name) {
    return csvField(nameBytes(platform::readableFileName(name)));
}

// Empty for a name that decodes, so the column is filled only where the readable name has lost
// something. Base64 has no comma, quote or line break, so it goes in without csvField.
QByteArray csvBytes(const QString& name) {
    return hasUndecodableBytes(name) ? nameBytes(name).toBase64() : QByteArray();
}

QByteArray csvHeader(ReportKind kind, const ReportShape& shape) {
    QByteArray line;
    for (const char* name : columnNames(kind, shape))
        line += (line.isEmpty() ? "" : ",") + QByteArray(name);
    return shapedHeader(ReportFormat::Csv, shape, line + "\r\n");
}

class CsvFolders : public ReportWriter {
public:
    explicit CsvFolders(const ReportShape& shape) : shape_(shape) {}
    QByteArray header() const override { return csvHeader(ReportKind::Folders, shape_); }
    QByteArray folderRow(const FolderRow& row) const override {
        QByteArray line = csvName(row.folder) + ',';
        // Both branches leave four fields, the folder and three numbers: the comma after the
        // folder is already written, so two more are enough for an unread one. Empty fields say
        // unknown where a 0 would say none.
        if (row.read)
            line += number(row.files) + ',' + number(row.pages) + ',' + number(row.errors);
        else
            line += ",,";
        if (shape_.treeTotals) {
            // These three columns start with their own comma, so a row without tree sums needs
            // three commas, not two. With fewer, the later fields would slip out from under their
            // headings.
            if (row.read && row.tree)
                line += ',' + number(row.tree->files) + ',' + number(row.tree->pages) + ',' +
                        number(row.tree->errors);
            else
                line += ",,,";
        }
        line += ',' + (row.read ? number(row.otherImages) : QByteArray());
        return line + ',' + csvField(nameBytes(platform::readableFileName(row.error))) + ',' +
               csvBytes(row.folder) + "\r\n";
    }
    QByteArray fileRow(const FileRow&) const override { return {}; }
    QByteArray total(const Totals&) const override { return {}; }

private:
    const ReportShape shape_;
};

class CsvFiles : public ReportWriter {
public:
    explicit CsvFiles(const ReportShape& shape) : shape_(shape) {}
    QByteArray header() const override { return csvHeader(ReportKind::Files, shape_); }
    QByteArray folderRow(const FolderRow&) const override { return {}; }
    QByteArray fileRow(const FileRow& row) const override {
        QByteArray line = csvName(row.path) + ',';
        // Six fields either way. A count leaves error empty (path, 7, empty, decode, 0, bytes); a
        // failure leaves pages, verified and other_images empty.
        if (row.pages) {
            line +=
                number(*row.pages) + ",," + checkName(row.verified) + ',' + number(row.otherImages);
        } else {
            line += ',' + csvField(nameBytes(platform::readableFileName(row.error))) + ",,";
        }
        return line + ',' + csvBytes(row.path) + "\r\n";
    }
    QByteArray total(const Totals&) const override { return {}; }

private:
    const ReportShape shape_;
};

// JSON Lines: a name that is not UTF-8 is readable in its string and exact in its base64.
QByteArray jsonName(const char* key, const QString& name) {
    // The key goes in as it is, so it must need no escaping. The second member is there only for a
    // name with undecodable bytes: "folder" is then followed by "folder_bytes".
    QByteArray member = QByteArray("\"") + key + "\": " + jsonString(name);
    if (hasUndecodableBytes(name))
        member += QByteArray(", \"") + key + "_bytes\": \"" + nameBytes(name).toBase64() + '"';
    return member;
}

class JsonFolders : public ReportWriter {
public:
    QByteArray header() const override { return {}; }
    QByteArray folderRow(const FolderRow& row) const override {
        QByteArray line = '{' + jsonName("folder", row.folder);
        if (row.read) {
            line += ", \"files\": " + number(row.files) + ", \"pages\": " + number(row.pages) +
                    ", \"errors\": " + number(row.errors);
            if (row.tree)
                line += ", \"tree_files\": " + number(row.tree->files) +
                        ", \"tree_pages\": " + number(row.tree->pages) +
                        ", \"tree_errors\": " + number(row.tree->errors);
            line += ", \"other_images\": " + number(row.otherImages);
        }
        if (!row.error.isEmpty()) line += ", \"error\": " + jsonString(row.error);
        return line + "}\n";
    }
    QByteArray fileRow(const FileRow&) const override { return {}; }
    QByteArray total(const Totals&) const override { return {}; }
};

class JsonFiles : public ReportWriter {
public:
    QByteArray header() const override { return {}; }
    QByteArray folderRow(const FolderRow&) const override { return {}; }
    QByteArray fileRow(const FileRow& row) const override {
        QByteArray line = '{' + jsonName("path", row.path);
        // A line has either pages or error, never both. The notes bring their own leading comma,
        // so none is written before them.
        if (row.pages) {
            line += ", \"pages\": " + number(*row.pages) + ", \"verified\": \"" +
                    checkName(row.verified) + "\", \"other_images\": " + number(row.otherImages) +
                    checkNoteMembers(row.notes);
        } else {
            line += ", \"error\": " + jsonString(row.error);
        }
        return line + "}\n";
    }
    QByteArray total(const Totals&) const override { return {}; }
};

}  // namespace

// Starts with a space so that it can follow a name directly: 1 gives " (+1 other image)", 3 gives
// " (+3 other images)".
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

// Each member starts with a comma, so the result may only follow a member already written in an
// open object.
QByteArray checkNoteMembers(const imaging::CheckNotes* notes) {
    if (!notes) return {};
    QByteArray members;
    if (notes->emptyBlocks > 0) members += ", \"empty_blocks\": " + number(notes->emptyBlocks);
    if (notes->notChecked) members += ", \"not_checked\": " + jsonString(*notes->notChecked);
    return members;
}

QByteArray shapedHeader(ReportFormat format, const ReportShape& shape, const QByteArray& header) {
    const QByteArray mark =
        format == ReportFormat::Csv && shape.csvBom ? kByteOrderMark.toByteArray() : QByteArray();
    // The mark belongs to the start of the file, not to the header line, so CSV without a header
    // still begins with it when it was asked for.
    return shape.header ? mark + header : mark;
}

std::unique_ptr<ReportWriter> makeReportWriter(ReportKind kind, ReportFormat format,
                                               const ReportShape& shape) {
    if (kind == ReportKind::Pages) return makePagesReportWriter(format, shape);
    if (kind == ReportKind::Paper) return makePaperReportWriter(format, shape);
    // The rejected column is added around a plain writer. Clearing the flag in the copy ends the
    // recursion: the inner call skips this branch and reaches the switch. Pages and paper have
    // returned by now, with the flag still in the shape they pass on.
    if (shape.rejected) {
        ReportShape plain = shape;
        plain.rejected = false;
        return withRejectedColumn(makeReportWriter(kind, format, plain), kind, format);
    }
    const bool folders = kind == ReportKind::Folders;
    switch (format) {
        case ReportFormat::Text:
            if (folders) return std::make_unique<TextFolders>(shape);
            return std::make_unique<TextFiles>(shape);
        case ReportFormat::Csv:
            if (folders) return std::make_unique<CsvFolders>(shape);
            return std::make_unique<CsvFiles>(shape);
        case ReportFormat::Json:
        case ReportFormat::Xlsx:
            break;
    }
    if (folders) return std::make_unique<JsonFolders>();
    return std::make_unique<JsonFiles>();
}

// The order is that of the CSV fields: 6 for files, 7 for folders or 10 with the tree columns. A
// column added here needs its field in CsvFiles or CsvFolders. The pointers are to string literals
// and stay valid for the whole run.
std::vector<const char*> columnNames(ReportKind kind, const ReportShape& shape) {
    if (kind == ReportKind::Files)
        return {"path", "pages", "error", "verified", "other_images", "path_bytes"};
    std::vector<const char*> names{"folder", "files", "pages", "errors"};
    if (shape.treeTotals) names.insert(names.end(), {"tree_files", "tree_pages", "tree_errors"});
    names.insert(names.end(), {"other_images", "error", "folder_bytes"});
    return names;
}

QByteArray counted(std::int64_t count, const char* singular, const char* plural) {
    return number(count) + ' ' + (count == 1 ? singular : plural);
}

// Count leaves the switch and shares the last return with a value outside the enumeration, so the
// result is never null.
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
