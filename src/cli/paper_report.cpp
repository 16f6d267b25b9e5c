/*
 * Turns the paper tallies of folders into the rows of a bill, as text, CSV or JSON. A folder gives
 * one record per line of its PaperTally, so one with an empty tally writes nothing. The caller
 * adds the folders up in Totals; the writers keep nothing between calls but the rejected flag,
 * which has to shape header, rows and total alike.
 */
#include "cli/paper_report.h"

#include "cli/name_forms.h"
#include "cli/report_fields.h"

namespace cli {
namespace {

using Line = PaperTally::Line;

QByteArray a4Field(const Line& line) {
    return fixedField(line.a4Equivalents(), 2);
}

// Four decimals, as a page is a small part of a square metre: three A4 pages of 0.210 by 0.297 m
// make 0.18711, written 0.1871, where two decimals would leave 0.19.
QByteArray squareMetresField(const Line& line) {
    return fixedField(line.squareMetres, 4);
}

// Text: the numbers right-aligned, the paper and colour in columns, the folder last.
QByteArray textLine(const Line& line, const QByteArray& folder, bool rejected) {
    // The widths and two-space gaps are those of TextPaper::header() and of the last line of
    // total(), so a change here needs the same there. rightJustified pads but does not cut: a
    // count of more than ten digits stays whole and pushes its row to the right.
    return integerField(line.pages).rightJustified(10, ' ') + "  " +
           (rejected ? integerField(line.rejectedFiles).rightJustified(8, ' ') + "  "
                     : QByteArray()) +
           a4Field(line).rightJustified(14, ' ') + "  " +
           squareMetresField(line).rightJustified(13, ' ') + "  " +
           QByteArray(line.paperName()).leftJustified(8, ' ') + "  " +
           QByteArray(line.colourName()).leftJustified(7, ' ') + "  " + folder + '\n';
}

class TextPaper : public ReportWriter {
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
        for (const Line& line : row.paper.lines()) lines += textLine(line, folder, rejected_);
        return lines;
    }
    QByteArray fileRow(const FileRow&) const override { return {}; }
    // A total for each paper size and colour, and one of all pages.
    QByteArray total(const Totals& totals) const override {
        QByteArray lines;
        // Gets just the summed pages and square metres. Its A4 equivalents are asked of this sum,
        // so the rounding in the rows above does not pile up in it.
        Line all;
        for (const Line& line : totals.paper.lines()) {
            lines += textLine(line, "total", rejected_);
            all.pages += line.pages;
            all.squareMetres += line.squareMetres;
        }
        // A bill without paper ends without a total, not with a line of zeros.
        if (totals.paper.lines().empty()) return lines;
        // The rejected files come from the totals, not from adding up the lines: a file with an A4
        // and an A3 page can count in two lines but is one file.
        return lines + integerField(all.pages).rightJustified(10, ' ') + "  " +
               (rejected_ ? integerField(totals.rejected).rightJustified(8, ' ') + "  "
                          : QByteArray()) +
               a4Field(all).rightJustified(14, ' ') + "  " +
               squareMetresField(all).rightJustified(13, ' ') + "  " +
               QByteArray("all").leftJustified(8, ' ') + "  " +
               QByteArray("all").leftJustified(7, ' ') + "  total\n";
    }

private:
    bool rejected_;
};

// CSV: RFC 4180, CR LF after every record.
class CsvPaper : public ReportWriter {
public:
    explicit CsvPaper(bool rejected) : rejected_(rejected) {}

    QByteArray header() const override {
        // The optional column comes last, so that the other six keep their places with or without
        // it.
        return QByteArray("folder,paper,colour,pages,a4_equivalents,square_metres") +
               (rejected_ ? ",rejected" : "") + "\r\n";
    }
    QByteArray folderRow(const FolderRow& row) const override {
        QByteArray lines;
        const QByteArray folder = csvField(nameBytes(row.folder));
        for (const Line& line : row.paper.lines()) {
            lines += folder + ',' + line.paperName() + ',' + line.colourName() + ',' +
                     integerField(line.pages) + ',' + a4Field(line) + ',' +
                     squareMetresField(line) +
                     (rejected_ ? ',' + integerField(line.rejectedFiles) : QByteArray()) + "\r\n";
        }
        return lines;
    }
    QByteArray fileRow(const FileRow&) const override { return {}; }
    QByteArray total(const Totals&) const override { return {}; }

private:
    bool rejected_;
};

// One JSON object a line with no array around them, so header and total have nothing to open or
// close.
class JsonPaper : public ReportWriter {
public:
    explicit JsonPaper(bool rejected) : rejected_(rejected) {}

    QByteArray header() const override { return {}; }
    QByteArray folderRow(const FolderRow& row) const override {
        QByteArray folder = "\"folder\": " + jsonString(row.folder);
        // A JSON string cannot carry bytes that do not decode, so such a folder's name is also
        // given in Base64, from which a reader gets the exact bytes back.
        if (hasUndecodableBytes(row.folder))
            folder += ", \"folder_bytes\": \"" + nameBytes(row.folder).toBase64() + '"';
        QByteArray lines;
        for (const Line& line : row.paper.lines()) {
            lines +=
                '{' + folder + ", \"paper\": \"" + line.paperName() + "\", \"colour\": \"" +
                line.colourName() + "\", \"pages\": " + integerField(line.pages) +
                ", \"a4_equivalents\": " + a4Field(line) +
                ", \"square_metres\": " + squareMetresField(line) +
                (rejected_ ? ", \"rejected\": " + integerField(line.rejectedFiles) : QByteArray()) +
                "}\n";
        }
        return lines;
    }
    QByteArray fileRow(const FileRow&) const override { return {}; }
    QByteArray total(const Totals&) const override { return {}; }

private:
    bool rejected_;
};

}  // namespace

// Json and Xlsx both leave the switch for the JSON writer at the end, as would a format without a
// case, so the result is never null.
std::unique_ptr<ReportWriter> makePaperReportWriter(ReportFormat format, bool rejected) {
    switch (format) {
        case ReportFormat::Text:
            return std::make_unique<TextPaper>(rejected);
        case ReportFormat::Csv:
            return std::make_unique<CsvPaper>(rejected);
        case ReportFormat::Json:
        case ReportFormat::Xlsx:  // refused with these reports
            break;
    }
    return std::make_unique<JsonPaper>(rejected);
}

}  // namespace cli
