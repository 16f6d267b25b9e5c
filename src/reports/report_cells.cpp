/*
 * Sends the values of a row to RowCells in a fixed order, with a method for each kind of row. A
 * missing value is sent as absent instead of being skipped, so that the cells after it keep their
 * places. Which optional cells there are depends on shape_ alone, not on the row.
 */
#include "reports/report_cells.h"

namespace cli {

void ReportCells::folder(const FolderRow& row, RowCells& cells) const {
    cells.value(row.folder);
    if (row.read) {
        cells.integer(row.files);
        cells.integer(row.pages);
        cells.integer(row.errors);
    } else {
        cells.absent(3);
    }
    if (shape_.treeTotals) {
        // The sums of the tree need both a folder that was read and a tree; otherwise three absent
        // cells hold their places.
        if (row.read && row.tree) {
            cells.integer(row.tree->files);
            cells.integer(row.tree->pages);
            cells.integer(row.tree->errors);
        } else {
            cells.absent(3);
        }
    }
    if (row.read)
        cells.integer(row.otherImages);
    else
        cells.absent();
    if (row.error.isEmpty())
        cells.absent();
    else
        cells.value(row.error);
    cells.bytes();
    if (shape_.rejected) cells.integer(row.rejected);
}

void ReportCells::file(const FileRow& row, const QString& reasons, RowCells& cells) const {
    cells.value(row.path);
    if (row.pages) {
        cells.integer(*row.pages);
        cells.absent();
        cells.text(checkName(row.verified));
        cells.integer(row.otherImages);
    } else {
        cells.absent();
        cells.value(row.error);
        // For the check's name and the other images, so that both branches send four cells.
        cells.absent(2);
    }
    cells.bytes();
    if (shape_.rejected) cells.value(reasons);
    checkNotes(row, cells);
}

void ReportCells::checkNotes(const FileRow& row, RowCells& cells) const {
    // With any other check exactly two cells follow; zero empty blocks are sent as absent, not as
    // 0.
    if (shape_.check == imaging::Check::Count) return;
    if (row.notes && row.notes->emptyBlocks > 0)
        cells.integer(row.notes->emptyBlocks);
    else
        cells.absent();
    if (row.notes && row.notes->notChecked)
        cells.value(*row.notes->notChecked);
    else
        cells.absent();
}

void ReportCells::failedImage(const FileRow& row, RowCells& cells) const {
    cells.value(row.path);
    // Takes the place of the image's fields, so that the error lands in the same column as the
    // absent one in image().
    cells.absent(kImageFieldCount);
    cells.value(row.error);
    if (shape_.check != imaging::Check::Count) cells.absent();
    if (shape_.rejected) cells.absent();
    cells.bytes();
    checkNotes(row, cells);
}

void ReportCells::billLine(const QString& folder, const BillLine& line, RowCells& cells) const {
    cells.value(folder);
    cells.text(line.paperName());
    cells.text(line.colourName());
    cells.integer(line.pages);
    cells.text(fixedDigits(line.a4Hundredths, 2));
    cells.text(fixedDigits(line.squareMetreTenThousandths, 4));
    // The rejected files go before the files, while the rejected pages go after the pages: the
    // order is that of the columns.
    if (shape_.rejected) cells.integer(line.rejectedFiles);
    cells.integer(line.files);
    if (shape_.rejected) {
        cells.integer(line.rejectedPages);
        cells.integer(line.acceptedPages());
        cells.text(fixedDigits(line.acceptedA4Hundredths, 2));
    }
    cells.bytes();
}

}  // namespace cli
