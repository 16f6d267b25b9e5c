// The rules a delivery must meet to be accepted, as --require and --require-file give them
// ("resolution >= 300", "colour = bilevel, grey", "compression != jpeg", "same-paper = folder",
// ...), and the check of a
// counted file against them: a comparison per page, from what the count read of each image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <QString>
#include <QStringList>

#include "imaging/page_count.h"

namespace cli {

struct Rule {
    enum class Name {
        Resolution,
        Colour,
        Bits,
        Compression,
        Paper,
        Pages,
        OtherImages,
        SameSize,
        SamePaper,
    };
    // OneOf and NoneOf: the rules of a list ("colour = bilevel, grey", "compression != jpeg").
    enum class Op { Less, AtMost, Equal, AtLeast, Greater, Range, OneOf, NoneOf };

    Name name = Name::Pages;
    Op op = Op::Equal;
    double low = 0;   // the number compared with, or a range's low end
    double high = 0;  // a range's high end
    // OneOf: the names allowed, NoneOf those refused, as the reports write them (a compression's
    // number as the name of the compression it is, where it has one).
    std::vector<std::string> allowed;
    bool perFolder = false;  // same-size and same-paper: across a folder, not a file

    // What the rule requires, as its reasons say it: ">= 300", "300..600", "bilevel, grey",
    // "!= jpeg".
    QString required() const;
    // The rule as it is written: "resolution >= 300", "colour = bilevel, grey", "same-size =
    // folder".
    QString text() const;
    // Whether a rule of a list allows word.
    bool allows(std::string_view word) const;
};

// Parses one rule ("resolution >= 300"); a usage error's text when it is not one.
std::variant<Rule, QString> parseRule(const QString& text);

// Adds the rules of one --require value: rules separated by commas, where a piece that does not
// begin with a rule's name is one more name of the rule before it ("colour = bilevel, grey").
// Returns the usage error's text for the first rule that cannot be parsed.
std::optional<QString> addRules(const QString& value, std::vector<Rule>& rules);

// Adds the rules of a rule file's text: one rule a line, '#' to the end of a line a comment,
// blank lines ignored. Returns the usage error's text, with the line's number.
std::optional<QString> addRuleFile(const QString& name, const QString& text,
                                   std::vector<Rule>& rules);

// A page's size in pixels, which same-size compares.
struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t length = 0;
    bool operator==(const PixelSize&) const = default;
};

// What the pages of a file or a folder are held to by same-size and same-paper: its first page's
// size in pixels, and the paper class and orientation of its first page whose paper is known.
struct FirstPage {
    std::optional<PixelSize> size;
    const char* paper = nullptr;  // as imaging::paperOf gives it; none until a page has one
    const char* orientation = nullptr;
};

// Why a counted file is rejected: the reasons for the file, one per broken rule, naming the first
// page that breaks a page's rule; and for each image, the reasons of its own (empty for one that
// passes, and none at all for a file that passes), for the report of pages.
struct Verdict {
    QStringList reasons;
    std::vector<QStringList> imageReasons;

    bool rejected() const { return !reasons.isEmpty(); }
};

// Whether any of rules compares the pages of a folder with one another (same-size = folder,
// same-paper = folder).
bool comparesFolders(const std::vector<Rule>& rules);

// Checks the counted file (whose images were read) against rules; folderFirst is what the pages
// of the file's folder are held to, set here by the file's pages where nothing is known yet.
Verdict checkFile(const std::vector<Rule>& rules, const imaging::PageCount& count,
                  FirstPage& folderFirst);

}  // namespace cli
