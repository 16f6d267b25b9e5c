#include "cli/report_writer.h"

#include "cli/name_forms.h"
#include "cli/pages_report.h"
#include "cli/paper_report.h"
#include "cli/rejected_column.h"

namespace cli {
namespace {

QByteArray number(std::int64_t value) {
    return QByteArray::number(static_cast<qlonglong>(value));
}

// Text: the numbers right-aligned in columns wide enough for ten digits, the name last, so that
// the rows line up without waiting for the widest one.
constexpr int kNumberWidth = 10;

QByteArray column(const QByteArray& text) {
    return text.rightJustified(kNumberWidth, ' ') + "  ";
}

class TextFolders : public ReportWriter {
public:
    QByteArray header() const override {
        return column("FILES") + column("PAGES") + column("ERRORS") + "FOLDER\n";
    }
    QByteArray folderRow(const FolderRow& row) const override {
        return column(number(row.files)) + column(number(row.pages)) + column(number(row.errors)) +
               readableName(row.folder) + otherImagesNote(row.otherImages) + '\n';
    }
    QByteArray fileRow(const FileRow&) const override { return {}; }
    QByteArray total(const Totals& totals) const override {
        if (totals.rows < 2) return {};
        return column(number(totals.files)) + column(number(totals.pages)) +
               column(number(totals.errors)) + "total" + otherImagesNote(totals.otherImages) + '\n';
    }
};

class TextFiles : public ReportWriter {
public:
    QByteArray header() const override { return column("PAGES") + "VERIFIED  PATH\n"; }
    QByteArray folderRow(const FolderRow&) const override { return {}; }
    QByteArray fileRow(const FileRow& row) const override {
        if (!row.pages) {
            return column("-") + QByteArray("-").leftJustified(10, ' ') + readableName(row.path) +
                   ": " + readableName(row.error) + '\n';
        }
        return column(number(*row.pages)) +
               QByteArray(checkName(row.verified)).leftJustified(10, ' ') + readableName(row.path) +
               otherImagesNote(row.otherImages) + '\n';
    }
    QByteArray total(const Totals& totals) const override {
        if (totals.rows < 2) return {};
        return column(number(totals.pages)) + QByteArray().leftJustified(10, ' ') +
               "total: " + number(totals.files) + " files, " + number(totals.errors) + " errors" +
               otherImagesNote(totals.otherImages) + '\n';
    }
};

// CSV: RFC 4180, CR LF after every record; names with their own bytes.
class CsvFolders : public ReportWriter {
public:
    QByteArray header() const override { return "folder,files,pages,errors,other_images\r\n"; }
    QByteArray folderRow(const FolderRow& row) const override {
        return csvField(nameBytes(row.folder)) + ',' + number(row.files) + ',' + number(row.pages) +
               ',' + number(row.errors) + ',' + number(row.otherImages) + "\r\n";
    }
    QByteArray fileRow(const FileRow&) const override { return {}; }
    QByteArray total(const Totals&) const override { return {}; }
};

class CsvFiles : public ReportWriter {
public:
    QByteArray header() const override { return "path,pages,error,verified,other_images\r\n"; }
    QByteArray folderRow(const FolderRow&) const override { return {}; }
    QByteArray fileRow(const FileRow& row) const override {
        QByteArray line = csvField(nameBytes(row.path)) + ',';
        if (row.pages) {
            line +=
                number(*row.pages) + ",," + checkName(row.verified) + ',' + number(row.otherImages);
        } else {
            line += ',' + csvField(row.error.toUtf8()) + ",,";
        }
        return line + "\r\n";
    }
    QByteArray total(const Totals&) const override { return {}; }
};

// JSON Lines: a name that is not UTF-8 is readable in its string and exact in its base64.
QByteArray jsonName(const char* key, const QString& name) {
    QByteArray member = QByteArray("\"") + key + "\": " + jsonString(name);
    if (hasUndecodableBytes(name))
        member += QByteArray(", \"") + key + "_bytes\": \"" + nameBytes(name).toBase64() + '"';
    return member;
}

class JsonFolders : public ReportWriter {
public:
    QByteArray header() const override { return {}; }
    QByteArray folderRow(const FolderRow& row) const override {
        return '{' + jsonName("folder", row.folder) + ", \"files\": " + number(row.files) +
               ", \"pages\": " + number(row.pages) + ", \"errors\": " + number(row.errors) +
               ", \"other_images\": " + number(row.otherImages) + "}\n";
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
        if (row.pages) {
            line += ", \"pages\": " + number(*row.pages) + ", \"verified\": \"" +
                    checkName(row.verified) + "\", \"other_images\": " + number(row.otherImages);
        } else {
            line += ", \"error\": " + jsonString(row.error);
        }
        return line + "}\n";
    }
    QByteArray total(const Totals&) const override { return {}; }
};

}  // namespace

QByteArray otherImagesNote(std::int64_t otherImages) {
    if (otherImages == 0) return {};
    return " (+" + number(otherImages) + (otherImages == 1 ? " other image)" : " other images)");
}

std::unique_ptr<ReportWriter> makeReportWriter(ReportKind kind, ReportFormat format,
                                               imaging::Check check, bool rejected) {
    if (kind == ReportKind::Pages) return makePagesReportWriter(format, check, rejected);
    if (kind == ReportKind::Paper) return makePaperReportWriter(format, rejected);
    if (rejected) return withRejectedColumn(makeReportWriter(kind, format, check), kind, format);
    const bool folders = kind == ReportKind::Folders;
    switch (format) {
        case ReportFormat::Text:
            if (folders) return std::make_unique<TextFolders>();
            return std::make_unique<TextFiles>();
        case ReportFormat::Csv:
            if (folders) return std::make_unique<CsvFolders>();
            return std::make_unique<CsvFiles>();
        case ReportFormat::Json:
            break;
    }
    if (folders) return std::make_unique<JsonFolders>();
    return std::make_unique<JsonFiles>();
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
