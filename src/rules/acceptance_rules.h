// The rules a delivery must meet to be accepted, as --require and --require-file give them
// ("resolution >= 300", "colour = bilevel, grey", "same-size = file", ...), and the check of a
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
    enum class Name { Resolution, Colour, Bits, Compression, Paper, Pages, OtherImages, SameSize };
    enum class Op { Less, AtMost, Equal, AtLeast, Greater, Range, OneOf };

    Name name = Name::Pages;
    Op op = Op::Equal;
    double low = 0;                    // the number compared with, or a range's low end
    double high = 0;                   // a range's high end
    std::vector<std::string> allowed;  // OneOf: the names allowed, as the reports write them
    bool perFolder = false;            // same-size: across a folder, not a file

    // What the rule requires, as its reasons say it: ">= 300", "300..600", "bilevel, grey".
    QString required() const;
    // Whether a OneOf rule allows word.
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

// Why a counted file is rejected: the reasons for the file, one per broken rule, naming the first
// page that breaks a page's rule; and for each image, the reasons of its own (empty for one that
// passes, and none at all for a file that passes), for the report of pages.
struct Verdict {
    QStringList reasons;
    std::vector<QStringList> imageReasons;

    bool rejected() const { return !reasons.isEmpty(); }
};

// Whether any of rules compares the pages of a folder with one another (same-size = folder).
bool comparesFolders(const std::vector<Rule>& rules);

// Checks the counted file (whose images were read) against rules; folderFirstSize is the size of
// the first page of the file's folder, set here by its first page when none is known yet.
Verdict checkFile(const std::vector<Rule>& rules, const imaging::PageCount& count,
                  std::optional<PixelSize>& folderFirstSize);

}  // namespace cli
