#include "reports/paper_report.h"

#include "reports/name_forms.h"
#include "reports/report_fields.h"

namespace cli {
namespace {

using Line = PaperTally::Line;

QByteArray a4Field(const Line& line) {
    return fixedField(line.a4Equivalents(), 2);
}

QByteArray squareMetresField(const Line& line) {
    return fixedField(line.squareMetres, 4);
}

// A tallied line in the texts of its fields.
PaperLineTexts textsOf(const Line& line) {
    return {line.paperName(), line.colourName(),       integerField(line.pages),
            a4Field(line),    squareMetresField(line), integerField(line.rejectedFiles)};
}

// Text: the numbers right-aligned, the paper and colour in columns, the folder last.
QByteArray textLine(const PaperLineTexts& line, const QByteArray& folder, bool rejected) {
    return line.pages.rightJustified(10, ' ') + "  " +
           (rejected ? line.rejected.rightJustified(8, ' ') + "  " : QByteArray()) +
           line.a4Equivalents.rightJustified(14, ' ') + "  " +
           line.squareMetres.rightJustified(13, ' ') + "  " + line.paper.leftJustified(8, ' ') +
           "  " + line.colour.leftJustified(7, ' ') + "  " + folder + '\n';
}

class TextPaper : public PaperReportWriter {
public:
    explicit TextPaper(bool rejected) : rejected_(rejected) {}

    QByteArray header() const override {
        return QByteArray("PAGES").rightJustified(10, ' ') + "  " +
               (rejected_ ? QByteArray("REJECTED  ") : QByteArray()) +
               QByteArray("A4_EQUIVALENTS").rightJustified(14, ' ') + "  " +
               QByteArray("SQUARE_METRES").rightJustified(13, ' ') + "  " +
               QByteArray("PAPER").leftJustified(8, ' ') + "  " +
               QByteArray("COLOUR").leftJustified(7, ' ') + "  FOLDER\n";
    }
    QByteArray folderRow(const FolderRow& row) const override {
        QByteArray lines;
        const QByteArray folder = readableName(row.folder);
        for (const Line& line : row.paper.lines())
            lines += textLine(textsOf(line), folder, rejected_);
        return lines;
    }
    QByteArray lineRow(const QString& folder, const PaperLineTexts& line) const override {
        return textLine(line, readableName(folder), rejected_);
    }
    QByteArray fileRow(const FileRow&) const override { return {}; }
    // A total for each paper size and colour, and one of all pages; a count cut short says so
    // in each, so that its bill is never taken for a whole one.
    QByteArray total(const Totals& totals) const override {
        const QByteArray label = totals.interrupted ? "total, interrupted" : "total";
        QByteArray lines;
        Line all;
        for (const Line& line : totals.paper.lines()) {
            lines += textLine(textsOf(line), label, rejected_);
            all.pages += line.pages;
            all.squareMetres += line.squareMetres;
        }
        if (totals.paper.lines().empty() && !totals.interrupted) return lines;
        return lines + integerField(all.pages).rightJustified(10, ' ') + "  " +
               (rejected_ ? integerField(totals.rejected).rightJustified(8, ' ') + "  "
                          : QByteArray()) +
               a4Field(all).rightJustified(14, ' ') + "  " +
               squareMetresField(all).rightJustified(13, ' ') + "  " +
               QByteArray("all").leftJustified(8, ' ') + "  " +
               QByteArray("all").leftJustified(7, ' ') + "  " + label + '\n';
    }

private:
    bool rejected_;
};

// CSV: RFC 4180, CR LF after every record.
class CsvPaper : public PaperReportWriter {
public:
    explicit CsvPaper(bool rejected) : rejected_(rejected) {}

    QByteArray header() const override {
        QByteArray text;
        for (const char* column : kPaperColumns)
            text += (text.isEmpty() ? "" : ",") + QByteArray(column);
        return text + (rejected_ ? ",rejected" : "") + "\r\n";
    }
    QByteArray folderRow(const FolderRow& row) const override {
        QByteArray lines;
        const QByteArray folder = csvField(nameBytes(row.folder));
        for (const Line& line : row.paper.lines()) lines += csvLine(folder, textsOf(line));
        return lines;
    }
    QByteArray lineRow(const QString& folder, const PaperLineTexts& line) const override {
        return csvLine(csvField(nameBytes(folder)), line);
    }
    QByteArray fileRow(const FileRow&) const override { return {}; }
    QByteArray total(const Totals&) const override { return {}; }

private:
    QByteArray csvLine(const QByteArray& folder, const PaperLineTexts& line) const {
        return folder + ',' + line.paper + ',' + line.colour + ',' + line.pages + ',' +
               line.a4Equivalents + ',' + line.squareMetres +
               (rejected_ ? ',' + line.rejected : QByteArray()) + "\r\n";
    }

    bool rejected_;
};

class JsonPaper : public PaperReportWriter {
public:
    explicit JsonPaper(bool rejected) : rejected_(rejected) {}

    QByteArray header() const override { return {}; }
    QByteArray folderRow(const FolderRow& row) const override {
        const QByteArray folder = folderMember(row.folder);
        QByteArray lines;
        for (const Line& line : row.paper.lines()) lines += jsonLine(folder, textsOf(line));
        return lines;
    }
    QByteArray lineRow(const QString& folder, const PaperLineTexts& line) const override {
        return jsonLine(folderMember(folder), line);
    }
    QByteArray fileRow(const FileRow&) const override { return {}; }
    QByteArray total(const Totals&) const override { return {}; }

private:
    static QByteArray folderMember(const QString& folder) {
        QByteArray member = "\"folder\": " + jsonString(folder);
        if (hasUndecodableBytes(folder))
            member += ", \"folder_bytes\": \"" + nameBytes(folder).toBase64() + '"';
        return member;
    }
    QByteArray jsonLine(const QByteArray& folder, const PaperLineTexts& line) const {
        return '{' + folder + ", \"paper\": \"" + line.paper + "\", \"colour\": \"" + line.colour +
               "\", \"pages\": " + line.pages + ", \"a4_equivalents\": " + line.a4Equivalents +
               ", \"square_metres\": " + line.squareMetres +
               (rejected_ ? ", \"rejected\": " + line.rejected : QByteArray()) + "}\n";
    }

    bool rejected_;
};

}  // namespace

std::unique_ptr<PaperReportWriter> makePaperReportWriter(ReportFormat format,
                                                         const ReportShape& shape) {
    switch (format) {
        case ReportFormat::Text:
            return std::make_unique<ShapedHeader<TextPaper>>(format, shape, shape.rejected);
        case ReportFormat::Csv:
            return std::make_unique<ShapedHeader<CsvPaper>>(format, shape, shape.rejected);
        case ReportFormat::Json:
        case ReportFormat::Xlsx:  // refused with these reports
        case ReportFormat::Html:  // a page of its own (html_report.h)
            break;
    }
    return std::make_unique<JsonPaper>(shape.rejected);
}

}  // namespace cli
