/*
 * Turns folders, files, images and bill lines into CSV or JSON Lines text. folderRow and fileRow
 * check the report's kind and return an empty text when it has no rows for them, while imageRow
 * and billRow leave that choice to their caller. A row takes one path: the shared cells are
 * cleared, cells_ fills them, and rows_ writes them in the order of the columns.
 */
#include "reports/table_report.h"

#include "reports/rejected_column.h"
#include "reports/report_cells.h"
#include "reports/table_rows.h"

namespace cli {
namespace {

class TableReport : public ReportWriter {
public:
    TableReport(ReportKind kind, ReportFormat format, const ReportShape& shape)
        : kind_(kind),
          csv_(format == ReportFormat::Csv),
          shape_(shape),
          rows_(reportColumns(kind, shape)),
          cells_(shape) {}

    QByteArray header() const override {
        return csv_ ? shapedHeader(ReportFormat::Csv, shape_, rows_.csvHeader())
                    : shapedHeader(ReportFormat::Json, shape_, {});
    }

    QByteArray folderRow(const FolderRow& row) const override {
        QByteArray lines;
        if (kind_ == ReportKind::Folders) {
            // out ends with this block, and its destructor moves the gathered text into lines
            // before lines is returned.
            RowText out(lines);
            cells_.folder(row, clear());
            write(out);
        } else if (kind_ == ReportKind::Paper) {
            RowText out(lines);
            for (const BillLine& line : billLinesOf(row)) {
                cells_.billLine(row.folder, line, clear());
                write(out);
            }
        }
        return lines;
    }

    QByteArray fileRow(const FileRow& row) const override {
        QByteArray lines;
        if (kind_ == ReportKind::Files) {
            // Cells refer to their texts by pointer, so reasons has to live until write has read
            // them.
            const QString reasons = rejectedText(row);
            RowText out(lines);
            cells_.file(row, reasons, clear());
            write(out);
        } else if (kind_ == ReportKind::Pages) {
            // Without a page count there are no images to list, so the file gets a single row for
            // its failure.
            if (!row.pages) {
                RowText out(lines);
                cells_.failedImage(row, clear());
                write(out);
            } else {
                lines = images(row, CountedImages(row));
            }
        }
        return lines;
    }

    QByteArray imageRow(const FileRow& row, const ImageFieldTexts& image) const override {
        return images(row, GivenImage(image));
    }

    QByteArray billRow(const QString& folder, const BillLine& line) const override {
        QByteArray lines;
        RowText out(lines);
        cells_.billLine(folder, line, clear());
        write(out);
        return lines;
    }

    QByteArray total(const Totals&) const override { return {}; }

private:
    template <typename Images>
    QByteArray images(const FileRow& row, const Images& of) const {
        // reasons is new for each image, so the text of one cannot carry over to the next.
        return eachImage(of, [&](RowText& out, const Images& images, std::size_t i) {
            QString reasons;
            cells_.image(row, images, i, reasons, clear());
            write(out);
        });
    }

    // Each row must start here, or cells of the row before would mix with its own. Since const
    // methods change current_, one report object must not be used by two threads at once.
    RowCells& clear() const {
        current_.clear();
        return current_;
    }

    void write(RowText& out) const {
        if (csv_)
            rows_.csvRow(current_, out);
        else
            rows_.jsonRow(current_, out);
    }

    const ReportKind kind_;
    const bool csv_;
    const ReportShape shape_;
    const TableRows rows_;
    const ReportCells cells_;
    // The cells of the row being written, kept so that a row costs no allocation of its own.
    mutable RowCells current_;
};

}  // namespace

std::unique_ptr<ReportWriter> makeTableReport(ReportKind kind, ReportFormat format,
                                              const ReportShape& shape) {
    return std::make_unique<TableReport>(kind, format, shape);
}

}  // namespace cli
