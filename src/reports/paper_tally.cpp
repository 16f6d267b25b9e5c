#include "reports/paper_tally.h"

#include <algorithm>
#include <cstring>

#include "imaging/page_class.h"

namespace cli {

namespace {

// The standard sizes, then the classes that are none.
int paperClassCount() {
    return static_cast<int>(imaging::paperSizes().size()) + 3;
}

const char* paperClassName(int index) {
    const auto sizes = imaging::paperSizes();
    const auto standard = static_cast<int>(sizes.size());
    if (index < standard) return sizes[static_cast<std::size_t>(index)].name;
    const char* const rest[] = {imaging::kOversize, imaging::kOtherPaper, imaging::kUnknown};
    return rest[std::min(index - standard, 2)];
}

// The place of a paper class or colour by its name; -1 for none.
int findPaper(const char* name) {
    for (int i = 0; i < paperClassCount(); ++i) {
        if (std::strcmp(paperClassName(i), name) == 0) return i;
    }
    return -1;
}

int findColour(const char* name) {
    const auto names = imaging::colourNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (std::strcmp(names[i], name) == 0) return static_cast<int>(i);
    }
    return -1;
}

int paperIndex(const char* name) {
    const int found = findPaper(name);
    return found >= 0 ? found : paperClassCount() - 1;
}

int colourIndex(const char* name) {
    const int found = findColour(name);
    return found >= 0 ? found : static_cast<int>(imaging::colourNames().size()) - 1;
}

}  // namespace

const char* PaperTally::Line::paperName() const {
    return paperClassName(paper);
}

const char* PaperTally::Line::colourName() const {
    return imaging::colourNames()[static_cast<std::size_t>(colour)];
}

double PaperTally::Line::a4Equivalents() const {
    return squareMetres / imaging::kA4SquareMetres;
}

PaperTally::Line& PaperTally::lineFor(int paper, int colour) {
    const auto at = std::lower_bound(lines_.begin(), lines_.end(), std::pair{paper, colour},
                                     [](const Line& line, const std::pair<int, int>& key) {
                                         return std::pair{line.paper, line.colour} < key;
                                     });
    if (at != lines_.end() && at->paper == paper && at->colour == colour) return *at;
    return *lines_.insert(at, Line{paper, colour});
}

void PaperTally::add(const std::vector<imaging::ImageFacts>& images, bool rejected) {
    bool first = true;
    for (const imaging::ImageFacts& image : images) {
        if (image.kind != imaging::ImageKind::Page) continue;
        Line& line =
            lineFor(paperIndex(imaging::paperOf(image)), colourIndex(imaging::colourOf(image)));
        if (first) {
            ++line.files;
            if (rejected) ++line.rejectedFiles;
            first = false;
        }
        ++line.pages;
        const auto size = imaging::sizeInMm(image);
        const double area = size ? size->width * size->length / 1e6 : 0;
        line.squareMetres += area;
        if (rejected) {
            ++line.rejectedPages;
            line.rejectedSquareMetres += area;
        }
    }
}

bool PaperTally::names(const char* paper, const char* colour) {
    return findPaper(paper) >= 0 && findColour(colour) >= 0;
}

bool PaperTally::add(const char* paper, const char* colour, std::int64_t pages, double squareMetres,
                     std::int64_t rejectedFiles) {
    const int paperAt = findPaper(paper);
    const int colourAt = findColour(colour);
    if (paperAt < 0 || colourAt < 0) return false;
    Line& line = lineFor(paperAt, colourAt);
    line.pages += pages;
    line.squareMetres += squareMetres;
    line.rejectedFiles += rejectedFiles;
    return true;
}

void PaperTally::add(const PaperTally& other) {
    for (const Line& line : other.lines_) {
        Line& mine = lineFor(line.paper, line.colour);
        mine.files += line.files;
        mine.pages += line.pages;
        mine.squareMetres += line.squareMetres;
        mine.rejectedFiles += line.rejectedFiles;
        mine.rejectedPages += line.rejectedPages;
        mine.rejectedSquareMetres += line.rejectedSquareMetres;
    }
}

}  // namespace cli
