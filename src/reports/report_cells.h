// The cells of the rows of each kind of report, in the order of its columns (report_schema.h):
// what each format's writer writes of a folder, a file, an image or a line of a bill.
#pragma once

#include <vector>

#include <QString>

#include "reports/image_fields.h"
#include "reports/paper_tally.h"
#include "reports/report_schema.h"
#include "reports/report_writer.h"

namespace cli {

class ReportCells {
public:
    explicit ReportCells(const ReportShape& shape) : shape_(shape) {}

    // A folder's row in the report of folders.
    void folder(const FolderRow& row, RowCells& cells) const;
    // A file's row in the report of files; reasons: the rules' reasons, joined.
    void file(const FileRow& row, const QString& reasons, RowCells& cells) const;
    // The row of a file that could not be counted (or a path not read) in the report of pages.
    void failedImage(const FileRow& row, RowCells& cells) const;
    // The row of image i of images (CountedImages, GivenImage) of the file of row in the report
    // of pages; reasons: the rules' reasons for the image, kept for the writing.
    template <typename Images>
    void image(const FileRow& row, const Images& images, std::size_t i, QString& reasons,
               RowCells& cells) const {
        cells.value(row.path);
        images.fields(i, [&](std::string_view text) { cells.text(text); });
        cells.absent();  // error
        if (shape_.check != imaging::Check::Count) cells.text(checkName(row.verified));
        if (shape_.rejected) {
            reasons = QString::fromUtf8(images.reasons(i));
            cells.value(reasons);
        }
        cells.bytes();
        checkNotes(row, cells);
    }
    // A line of folder's bill in the report of paper.
    void billLine(const QString& folder, const BillLine& line, RowCells& cells) const;

private:
    // The notes of the check of image data, with a check asked for.
    void checkNotes(const FileRow& row, RowCells& cells) const;

    const ReportShape shape_;
};

}  // namespace cli
