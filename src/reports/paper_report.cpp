/*
 * Writes the bill as aligned text. The lines of a folder, the single lines given to billRow and
 * the totals all pass through textLine, whose last column, not padded, is the folder's name or the
 * label of a total. The only state, rejected_, adds three columns to both header and textLine, so
 * the order and widths in these two must change together.
 */
#include "reports/paper_report.h"

#include "reports/name_forms.h"
#include "reports/paper_tally.h"
#include "reports/report_fields.h"

namespace cli {
namespace {

// The numbers right-aligned, the paper and colour in columns, the folder last.
class TextPaper : public ReportWriter {
public:
    explicit TextPaper(bool rejected) : rejected_(rejected) {}

    QByteArray header() const override {
        QByteArray line = right("FILES", 10) + right("PAGES", 10);
        if (rejected_) line += right("REJECTED", 10) + right("ACCEPTED", 10);
        line += right("A4_EQUIVALENTS", 14);
        if (rejected_) line += right("ACCEPTED_A4", 14);
        return line + right("SQUARE_METRES", 13) + left("PAPER", 11) + left("COLOUR", 7) +
               "FOLDER\n";
    }
    QByteArray folderRow(const FolderRow& row) const override {
        QByteArray lines;
        const QByteArray folder = readableName(row.folder);
        for (const BillLine& line : billLinesOf(row)) lines += textLine(line, folder);
        return lines;
    }
    QByteArray billRow(const QString& folder, const BillLine& line) const override {
        return textLine(line, readableName(folder));
    }
    QByteArray fileRow(const FileRow&) const override { return {}; }
    // A total for each paper size and colour, and one of all, each the sum of the lines above as
    // written; a count cut short says so in each, so that its bill is never taken for a whole one.
    QByteArray total(const Totals& totals) const override {
        const QByteArray label = totals.interrupted ? "total, interrupted" : "total";
        // With nothing billed there is no total, but an interrupted count still gets its line of
        // zeros, so that the output says it was cut short.
        if (totals.paper.lines().empty() && !totals.interrupted) return {};
        QByteArray lines;
        for (const BillLine& line : totals.paper.lines()) lines += textLine(line, label);
        // The sum keeps the default paper and colour, place 0 of each, so textLine is given "all"
        // for both in place of their names.
        BillLine all = totals.paper.all();
        return lines + textLine(all, label, "all", "all");
    }

private:
    // Pads but does not cut: a number longer than its width keeps its digits and shifts the
    // columns after it.
    static QByteArray right(const QByteArray& text, int width) {
        return text.rightJustified(width, ' ') + "  ";
    }
    static QByteArray left(const QByteArray& text, int width) {
        return text.leftJustified(width, ' ') + "  ";
    }

    QByteArray textLine(const BillLine& line, const QByteArray& folder, const char* paper = nullptr,
                        const char* colour = nullptr) const {
        QByteArray text = right(integerField(line.files), 10) + right(integerField(line.pages), 10);
        if (rejected_)
            text += right(integerField(line.rejectedPages), 10) +
                    right(integerField(line.acceptedPages()), 10);
        text += right(fixedDigits(line.a4Hundredths, 2), 14);
        if (rejected_) text += right(fixedDigits(line.acceptedA4Hundredths, 2), 14);
        // The files not counted have an empty colour name, written as "-" so that the column is
        // not left blank.
        const QByteArray colourText = colour ? colour : line.colourName();
        return text + right(fixedDigits(line.squareMetreTenThousandths, 4), 13) +
               left(paper ? paper : line.paperName(), 11) +
               left(colourText.isEmpty() ? "-" : colourText, 7) + folder + '\n';
    }

    bool rejected_;
};

}  // namespace

std::unique_ptr<ReportWriter> makeTextPaperWriter(const ReportShape& shape) {
    return std::make_unique<ShapedHeader<TextPaper>>(ReportFormat::Text, shape, shape.rejected);
}

}  // namespace cli
