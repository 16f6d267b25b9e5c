// The pages of a folder (or of a whole count) by paper size and colour, with their area: the
// lines of a bill. A handful of lines however many pages, so it costs nothing per page.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>

#include "imaging/image_facts.h"

namespace cli {

class PaperTally {
public:
    struct Line {
        int paper = 0;   // the place of its paper class in paperClasses()
        int colour = 0;  // the place of its colour in imaging::colourNames()
        // The files whose first page is of this paper and colour: each counted file is billed in
        // one line, so the lines' files add up to the files counted.
        std::int64_t files = 0;
        std::int64_t pages = 0;
        double squareMetres = 0;         // of the pages whose size is known
        std::int64_t rejectedFiles = 0;  // of files, those that the rules rejected
        std::int64_t rejectedPages = 0;  // of pages, those of the files that the rules rejected
        double rejectedSquareMetres = 0;

        std::int64_t acceptedPages() const { return pages - rejectedPages; }
        double acceptedSquareMetres() const { return squareMetres - rejectedSquareMetres; }

        const char* paperName() const;
        const char* colourName() const;
        // The area over A4's.
        double a4Equivalents() const;
    };

    // Adds the pages among images, and their file in the line of its first page; other images
    // are no pages and are not billed. rejected: the rules rejected the file and its pages.
    void add(const std::vector<imaging::ImageFacts>& images, bool rejected = false);
    void add(const PaperTally& other);

    // The lines, in the order of the paper classes (A0 to A6, B4, B5, the US sizes, oversize,
    // other, unknown), then of the colours.
    const std::vector<Line>& lines() const { return lines_; }

private:
    Line& lineFor(int paper, int colour);

    std::vector<Line> lines_;
};

// A line of a bill as it is written: its areas rounded to the digits shown, so that the lines
// of a total are the sums of the lines as written, however the count was split or added up.
struct BillLine {
    int paper = 0;  // as in PaperTally::Line; kNotCounted for the files that could not be counted
    int colour = 0;
    std::int64_t files = 0;
    std::int64_t pages = 0;
    std::int64_t a4Hundredths = 0;  // A4 equivalents, in hundredths
    std::int64_t squareMetreTenThousandths = 0;
    std::int64_t rejectedFiles = 0;
    std::int64_t rejectedPages = 0;
    std::int64_t acceptedA4Hundredths = 0;

    static constexpr int kNotCounted = -1;

    // The line of a folder's pages, rounded.
    static BillLine of(const PaperTally::Line& line);
    // The line of a folder's files that could not be counted.
    static BillLine notCounted(std::int64_t files);

    const char* paperName() const;   // "not-counted" for those files
    const char* colourName() const;  // "" for the files not counted
    std::int64_t acceptedPages() const { return pages - rejectedPages; }
    void add(const BillLine& other);
};

// The lines of a bill for a folder: a line per paper size and colour, and one of the files that
// could not be counted when there are any.
std::vector<BillLine> billLines(const PaperTally& tally, std::int64_t notCounted);

// The totals of a bill: the sums of its lines as written, by paper size and colour (the files
// not counted last), in the order of PaperTally's lines.
class BillTotal {
public:
    void add(const BillLine& line);
    void add(const std::vector<BillLine>& lines) {
        for (const BillLine& line : lines) add(line);
    }
    const std::vector<BillLine>& lines() const { return lines_; }
    // The sum of all lines.
    BillLine all() const;

private:
    std::vector<BillLine> lines_;
};

// A paper class and colour by the names a report writes of them ("not-counted" and "" for the
// files not counted); false when they name none.
bool billLineNamed(const QByteArray& paper, const QByteArray& colour, BillLine& line);

// An amount in hundredths or ten-thousandths as its digits: 8469 in hundredths is "84.69".
QByteArray fixedDigits(std::int64_t value, int places);
// The digits of such an amount read back: "84.69" is 8469; none for anything else.
std::optional<std::int64_t> parseFixedDigits(QByteArrayView text, int places);

}  // namespace cli
