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
        std::int64_t pages = 0;
        double squareMetres = 0;         // of the pages whose size is known
        std::int64_t rejectedFiles = 0;  // the files with pages here that the rules rejected

        const char* paperName() const;
        const char* colourName() const;
        // The area over A4's.
        double a4Equivalents() const;
    };

    // Adds the pages among images; other images are no pages and are not billed. rejected: the
    // rules rejected their file, which counts once in each line that its pages reach.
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
