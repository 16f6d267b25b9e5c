// The report of paper, a bill: for each folder a row per paper size and colour that its pages
// have, with the pages, their A4 equivalents and square metres; in text, the totals of each
// paper size and colour over all folders after them.
#pragma once

#include <array>
#include <memory>

#include "reports/report_writer.h"

namespace cli {

// The columns of the bill in CSV, before the rules' "rejected".
inline constexpr std::array<const char*, 6> kPaperColumns{
    "folder", "paper", "colour", "pages", "a4_equivalents", "square_metres"};

// A row of the report as a report gave it: its numbers as the texts they were written in, so
// that they are written again to the same digits.
struct PaperLineTexts {
    QByteArray paper;
    QByteArray colour;
    QByteArray pages;
    QByteArray a4Equivalents;
    QByteArray squareMetres;
    QByteArray rejected;  // with the rules only
};

class PaperReportWriter : public ReportWriter {
public:
    // The row of one paper size and colour of folder, from the texts a report gave.
    virtual QByteArray lineRow(const QString& folder, const PaperLineTexts& line) const = 0;
};

// With rules (shape.rejected), each row also counts the files of its pages that they rejected;
// the header as shape has it.
std::unique_ptr<PaperReportWriter> makePaperReportWriter(ReportFormat format,
                                                         const ReportShape& shape);

}  // namespace cli
