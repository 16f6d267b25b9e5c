// The pages of a folder (or of a whole count) by paper size and colour, with their area: the
// lines of a bill. A handful of lines however many pages, so it costs nothing per page.
#pragma once

#include <cstdint>
#include <vector>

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
    // Whether paper and colour are names that a report writes of a paper class and a colour.
    static bool names(const char* paper, const char* colour);
    // Adds a line that a report gave, by the names it writes of its paper and colour; false when
    // they name none.
    bool add(const char* paper, const char* colour, std::int64_t pages, double squareMetres,
             std::int64_t rejectedFiles);

    // The lines, in the order of the paper classes (A0 to A6, B4, B5, the US sizes, oversize,
    // other, unknown), then of the colours.
    const std::vector<Line>& lines() const { return lines_; }

private:
    Line& lineFor(int paper, int colour);

    std::vector<Line> lines_;
};

}  // namespace cli
