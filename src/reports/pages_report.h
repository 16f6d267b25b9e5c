// The report of pages: a row for each image of each file's main chain (pages and other images)
// with what it is, and for a file that could not be counted one row with its reason.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "reports/report_writer.h"

namespace cli {

// The fields of an image's row after its path, from "image" to "compression".
inline constexpr std::size_t kImageFieldCount = 15;

// An image's row as a report gave it: the texts of its fields after the path in their order
// (empty where the file does not say), and why the rules reject it (empty when they do not).
struct ImageFieldTexts {
    std::array<QByteArray, kImageFieldCount> fields;
    QByteArray rejected;
};

class PagesReportWriter : public ReportWriter {
public:
    // The row of one image of the counted file of row, from the texts a report gave: the same
    // bytes as the row of what the count read.
    virtual QByteArray imageRow(const FileRow& row, const ImageFieldTexts& image) const = 0;
};

// The names of the fields of an image's row, in their order: "image", "kind", ...
std::array<const char*, kImageFieldCount> imageFieldNames();

// With more than the count checked (shape.check), each row also says which check its file passed;
// with rules (shape.rejected), why they reject its image; the header as shape has it.
std::unique_ptr<PagesReportWriter> makePagesReportWriter(ReportFormat format,
                                                         const ReportShape& shape);

}  // namespace cli
