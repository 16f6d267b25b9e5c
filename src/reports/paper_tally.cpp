/*
 * Adds up pages and their area by paper size and colour, and turns the sums into the lines of a
 * bill. PaperTally gathers unrounded areas; BillLine::of rounds them to integers, and BillTotal
 * sums those integers, so a total equals the sum of the lines as printed. Both keep their lines
 * sorted by paper and colour, which their binary searches depend on. fixedDigits and
 * parseFixedDigits take the integers to text and back.
 */
#include "reports/paper_tally.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "imaging/page_class.h"

namespace cli {

namespace {

// The standard sizes, then the classes that are none.
int paperClassCount() {
    // The 3 are the names in rest below; a name added there must be counted here and in the limit
    // given to std::min.
    return static_cast<int>(imaging::paperSizes().size()) + 3;
}

const char* paperClassName(int index) {
    const auto sizes = imaging::paperSizes();
    const auto standard = static_cast<int>(sizes.size());
    if (index < standard) return sizes[static_cast<std::size_t>(index)].name;
    const char* const rest[] = {imaging::kOversize, imaging::kOtherPaper, imaging::kUnknown};
    // An index past the last class gives the last name instead of reading beyond the array.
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
    // A name that is not in the list falls to the last class, unknown, so its page is still
    // billed.
    return found >= 0 ? found : paperClassCount() - 1;
}

int colourIndex(const char* name) {
    const int found = findColour(name);
    // Here too the last entry takes what has no match, so the order of colourNames() matters.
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

// The reference holds only until the next line is inserted, since the vector may move its lines;
// both add() methods ask for it anew in each round.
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
        // Square millimetres to square metres: 210 by 297 is 62370, so 0.06237. A page of unknown
        // size adds no area but is still counted as a page.
        const double area = size ? size->width * size->length / 1e6 : 0;
        line.squareMetres += area;
        if (rejected) {
            ++line.rejectedPages;
            line.rejectedSquareMetres += area;
        }
    }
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

namespace {

std::int64_t roundedTo(double value, double scale) {
    // Halves go away from zero: 0.06237 square metres times 1e4 is 623.7, so 624, which is written
    // as 0.0624.
    return std::llround(value * scale);
}

std::pair<int, int> keyOf(const BillLine& line) {
    // The files not counted come after every paper class.
    return {line.paper == BillLine::kNotCounted ? paperClassCount() : line.paper, line.colour};
}

}  // namespace

BillLine BillLine::of(const PaperTally::Line& line) {
    BillLine bill;
    bill.paper = line.paper;
    bill.colour = line.colour;
    bill.files = line.files;
    bill.pages = line.pages;
    bill.a4Hundredths = roundedTo(line.a4Equivalents(), 100);
    bill.squareMetreTenThousandths = roundedTo(line.squareMetres, 1e4);
    bill.rejectedFiles = line.rejectedFiles;
    bill.rejectedPages = line.rejectedPages;
    // Rounded from the accepted area itself, not taken as the difference of two rounded numbers.
    bill.acceptedA4Hundredths =
        roundedTo(line.acceptedSquareMetres() / imaging::kA4SquareMetres, 100);
    return bill;
}

BillLine BillLine::notCounted(std::int64_t files) {
    BillLine bill;
    bill.paper = kNotCounted;
    bill.colour = 0;
    bill.files = files;
    return bill;
}

const char* BillLine::paperName() const {
    return paper == kNotCounted ? "not-counted" : paperClassName(paper);
}

const char* BillLine::colourName() const {
    return paper == kNotCounted ? "" : imaging::colourNames()[static_cast<std::size_t>(colour)];
}

// Sums the amounts alone; paper and colour stay as they are, so the caller matches them first or,
// as in all(), ignores them.
void BillLine::add(const BillLine& other) {
    files += other.files;
    pages += other.pages;
    a4Hundredths += other.a4Hundredths;
    squareMetreTenThousandths += other.squareMetreTenThousandths;
    rejectedFiles += other.rejectedFiles;
    rejectedPages += other.rejectedPages;
    acceptedA4Hundredths += other.acceptedA4Hundredths;
}

std::vector<BillLine> billLines(const PaperTally& tally, std::int64_t notCounted) {
    std::vector<BillLine> lines;
    lines.reserve(tally.lines().size() + 1);
    for (const PaperTally::Line& line : tally.lines()) lines.push_back(BillLine::of(line));
    if (notCounted > 0) lines.push_back(BillLine::notCounted(notCounted));
    return lines;
}

void BillTotal::add(const BillLine& line) {
    const auto at = std::lower_bound(
        lines_.begin(), lines_.end(), keyOf(line),
        [](const BillLine& held, const std::pair<int, int>& key) { return keyOf(held) < key; });
    if (at != lines_.end() && keyOf(*at) == keyOf(line)) {
        at->add(line);
        return;
    }
    lines_.insert(at, line);
}

BillLine BillTotal::all() const {
    BillLine all;
    for (const BillLine& line : lines_) all.add(line);
    return all;
}

// line is written even when the answer is false: an unknown paper leaves -1 in it, which is also
// the value of kNotCounted, so line means something only after true.
bool billLineNamed(const QByteArray& paper, const QByteArray& colour, BillLine& line) {
    if (paper == "not-counted") {
        line.paper = BillLine::kNotCounted;
        line.colour = 0;
        return colour.isEmpty();
    }
    line.paper = findPaper(paper.constData());
    line.colour = findColour(colour.constData());
    return line.paper >= 0 && line.colour >= 0;
}

QByteArray fixedDigits(std::int64_t value, int places) {
    const bool negative = value < 0;
    QByteArray digits = QByteArray::number(static_cast<qulonglong>(negative ? -value : value));
    // At least one digit must stand before the point: 5 with 2 places becomes "005", then "0.05".
    if (digits.size() <= places) digits = QByteArray(places + 1 - digits.size(), '0') + digits;
    digits.insert(digits.size() - places, '.');
    return negative ? '-' + digits : digits;
}

std::optional<std::int64_t> parseFixedDigits(QByteArrayView text, int places) {
    const qsizetype point = text.size() - places - 1;
    // The point must have exactly places characters after it and at least one before: in "84.69"
    // it is at 5 - 2 - 1 = 2, while ".69" gives 0 and is refused.
    if (point < 1 || text[point] != '.') return std::nullopt;
    std::int64_t value = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i == point) continue;
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        // As a count writes it: no leading zero before other digits.
        if (i == 0 && c == '0' && point > 1) return std::nullopt;
        // Tested before the multiplication, because going past INT64_MAX in signed arithmetic is
        // undefined.
        if (value > (INT64_MAX - (c - '0')) / 10) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace cli
