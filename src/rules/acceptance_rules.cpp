/*
 * Turns written acceptance rules into Rule values and holds the facts of a file's images against
 * them. addRules splits a comma-separated option and addRuleFile splits a text by lines; both hand
 * the pieces to parseRule and append to the caller's vector, stopping at the first error with its
 * message. checkFile then takes those rules and an image count and gives a Verdict with reasons
 * for the file and for its images. The words parseRule stores must be spelled exactly as checkFile
 * later produces them, since Rule::allows compares them character by character. The caller's
 * FirstPage carries a folder's reference page from one checkFile call to the next, so the order of
 * the files decides which page the others are held to.
 */
#include "rules/acceptance_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "imaging/page_class.h"

namespace cli {

namespace {

using Name = Rule::Name;
using Op = Rule::Op;

// Several words may map to one Name; each word is matched whole and in lower case.
struct NameWord {
    const char* word;
    Name name;
};

// Of two words for one name the first is the one written back: Rule::text stops at the first
// match, so a rule given as "color" is shown as "colour".
constexpr std::array kNames{
    NameWord{"resolution", Name::Resolution},
    NameWord{"colour", Name::Colour},
    NameWord{"color", Name::Colour},
    NameWord{"bits", Name::Bits},
    NameWord{"compression", Name::Compression},
    NameWord{"paper", Name::Paper},
    NameWord{"pages", Name::Pages},
    NameWord{"other-images", Name::OtherImages},
    NameWord{"same-size", Name::SameSize},
    NameWord{"same-paper", Name::SamePaper},
};

// These words must agree with what imaging::compressionShortName returns. A rule stores the word
// from here and checkFile compares it with that function's result, so a word spelled differently
// would match no page.
constexpr std::array<const char*, 14> kCompressionNames{
    "none",    "ccitt-rle", "ccitt-g3", "ccitt-g4", "lzw",  "ojpeg", "jpeg",
    "deflate", "packbits",  "jbig",     "lzma",     "zstd", "webp",  "jpeg2000"};

// A number as the reasons write it: 300, 118.11.
QString numberText(double value) {
    // The bound keeps the cast within the range of qlonglong; a larger whole number takes the path
    // below and loses its zeros there.
    if (value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(static_cast<qlonglong>(value));
    // Two decimals put a point in the text, so the trimming of zeros stops there and cannot reach
    // the whole part: 118.10 becomes 118.1, and 299.999 becomes 300.00, then "300.", then 300.
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

// The rule's name at the start of text, and where it ends; none when text starts with none.
std::optional<std::pair<Name, qsizetype>> nameAt(const QString& text) {
    // Letters and hyphens only, so the name may touch its operator: in "bits>=8" the word ends at
    // 4.
    qsizetype end = 0;
    while (end < text.size() && (text[end].isLetter() || text[end] == u'-')) ++end;
    const QString word = text.left(end).toLower();
    // The whole word has to match: "colours" is not taken for "colour" with something after it.
    for (const NameWord& name : kNames) {
        if (word == QLatin1String(name.word)) return std::pair{name.name, end};
    }
    return std::nullopt;
}

// Written out by hand for the error message, so a name added to kNames has to be added here too.
// The second spelling, "color", is left out.
QString nameList() {
    return QStringLiteral(
        "resolution, colour, bits, compression, paper, pages, other-images, same-size, "
        "same-paper");
}

// The names a rule of words may list, as the reports write them.
QStringList allowedWords(Name name) {
    // Stays empty for the names whose values are numbers or a scope.
    QStringList words;
    switch (name) {
        case Name::Colour:
            for (const char* colour : imaging::colourNames()) words << QLatin1String(colour);
            break;
        case Name::Paper:
            for (const imaging::PaperSize& paper : imaging::paperSizes())
                words << QLatin1String(paper.name);
            // paperOf can answer with a word that is no entry of the size table, and a rule may
            // list such a word too.
            words << QLatin1String(imaging::kOversize) << QLatin1String(imaging::kOtherPaper)
                  << QLatin1String(imaging::kUnknown);
            break;
        case Name::Compression:
            for (const char* compression : kCompressionNames) words << QLatin1String(compression);
            break;
        default:
            break;
    }
    return words;
}

// Spaces around the number are dropped, which lets "200 .. 300" be read as a range. Empty text, a
// negative number, infinity and NaN give none.
std::optional<double> number(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

// For the numeric operators only. The list operators yield false here, so a caller whose rule may
// hold a list has to ask isList first and use Rule::allows instead.
bool compare(double value, const Rule& rule) {
    switch (rule.op) {
        case Op::Less:
            return value < rule.low;
        case Op::AtMost:
            return value <= rule.low;
        case Op::Equal:
            return value == rule.low;
        case Op::AtLeast:
            return value >= rule.low;
        case Op::Greater:
            return value > rule.low;
        case Op::Range:
            // Both ends belong to the range: 200..300 accepts 200 and 300.
            return value >= rule.low && value <= rule.high;
        case Op::OneOf:
        case Op::NoneOf:
            break;
    }
    return false;
}

// Needed for bits, the one name whose rule may be either a list or a number.
bool isList(Op op) {
    return op == Op::OneOf || op == Op::NoneOf;
}

// Whose first page a same-size or same-paper rule holds the pages to.
QString scopeText(const Rule& rule) {
    return rule.perFolder ? QStringLiteral("folder") : QStringLiteral("file");
}

// The characters an operator begins with.
const QString& operatorStarts() {
    static const QString starts = QStringLiteral("<>=!");
    return starts;
}

}  // namespace

// The comparison is case-sensitive, which works because parseRule stores the list's own spelling
// and not the user's. Under NoneOf whatever is not listed passes.
bool Rule::allows(std::string_view word) const {
    const bool listed = std::find(allowed.begin(), allowed.end(), word) != allowed.end();
    return op == Op::NoneOf ? !listed : listed;
}

// Writes the rule in a form parseRule reads again, with spelling and spacing made uniform:
// "Bits==8,16" comes out as "bits = 8, 16".
QString Rule::text() const {
    QString word;
    for (const NameWord& named : kNames) {
        if (named.name == name) {
            word = QLatin1String(named.word);
            break;
        }
    }
    if (name == Name::SameSize || name == Name::SamePaper)
        return word + (perFolder ? QStringLiteral(" = folder") : QStringLiteral(" = file"));
    // required() puts no operator before a range or a list of accepted words, so the "=" is added
    // here. For the other operators it brings its own, and a second one would spoil the text.
    const bool bare = op == Op::Range || op == Op::OneOf;
    return word + (bare ? QStringLiteral(" = ") : QStringLiteral(" ")) + required();
}

// Also used alone, after "required" in a reason, which is why a range or an accepted list stands
// there bare: "bits 8, required 1, 16".
QString Rule::required() const {
    switch (op) {
        case Op::Less:
            return QStringLiteral("< ") + numberText(low);
        case Op::AtMost:
            return QStringLiteral("<= ") + numberText(low);
        case Op::Equal:
            return QStringLiteral("= ") + numberText(low);
        case Op::AtLeast:
            return QStringLiteral(">= ") + numberText(low);
        case Op::Greater:
            return QStringLiteral("> ") + numberText(low);
        case Op::Range:
            return numberText(low) + QStringLiteral("..") + numberText(high);
        case Op::OneOf:
        case Op::NoneOf:
            break;
    }
    QStringList words;
    for (const std::string& word : allowed) words << QString::fromLatin1(word);
    return (op == Op::NoneOf ? QStringLiteral("!= ") : QString()) +
           words.join(QStringLiteral(", "));
}

// Reads name, operator and value in that order and returns either the rule or a message that
// quotes the whole text. The operator is provisional until the value is seen: "bits = 8,16" starts
// as Equal and ends as OneOf with "8" and "16" in allowed, while "resolution = 200..300" ends as
// Range with low 200 and high 300.
std::variant<Rule, QString> parseRule(const QString& written) {
    const QString text = written.trimmed();
    const auto invalid = [&](const QString& why) {
        return QStringLiteral("invalid rule '%1': %2").arg(text, why);
    };
    const auto name = nameAt(text);
    if (!name) {
        // nameAt gives no position when it fails, so the word is measured again for the message,
        // this time up to a space or an operator and with digits included: "dpi2>=300" is reported
        // as 'dpi2'.
        qsizetype end = 0;
        while (end < text.size() && !text[end].isSpace() && !operatorStarts().contains(text[end]))
            ++end;
        return invalid(
            QStringLiteral("unknown name '%1' (the names: %2)").arg(text.left(end), nameList()));
    }
    Rule rule;
    rule.name = name->first;
    // What follows the name need not be an operator yet: "bits8" gives the name bits and the rest
    // "8", which the operator search then refuses.
    QString rest = text.mid(name->second).trimmed();
    const QString ruleName = text.left(name->second);
    struct OpWord {
        const char* word;
        Op op;
    };
    // The longer operators first, so that ">=" is not read as ">". NoneOf stands for "!=" until
    // the value is read: only a list takes it.
    constexpr std::array kOps{OpWord{">=", Op::AtLeast}, OpWord{"<=", Op::AtMost},
                              OpWord{"==", Op::Equal},   OpWord{"!=", Op::NoneOf},
                              OpWord{">", Op::Greater},  OpWord{"<", Op::Less},
                              OpWord{"=", Op::Equal}};
    bool found = false;
    for (const OpWord& op : kOps) {
        if (rest.startsWith(QLatin1String(op.word))) {
            rule.op = op.op;
            rest =
                rest.mid(static_cast<qsizetype>(std::char_traits<char>::length(op.word))).trimmed();
            found = true;
            break;
        }
    }
    if (!found) {
        return invalid(
            QStringLiteral("expected an operator (>=, <=, =, !=, >, <) after '%1'").arg(ruleName));
    }
    if (rest.isEmpty()) return invalid(QStringLiteral("expected a value after the operator"));

    switch (rule.name) {
        case Name::SameSize:
        case Name::SamePaper: {
            const QString scope = rest.toLower();
            if (rule.op != Op::Equal ||
                (scope != QStringLiteral("file") && scope != QStringLiteral("folder")))
                return invalid(QStringLiteral("expected '= file' or '= folder'"));
            rule.perFolder = scope == QStringLiteral("folder");
            // checkFile goes by perFolder; the scope is also stored as a word, with OneOf, so that
            // required() has "file" or "folder" to write.
            rule.allowed.push_back(scope.toStdString());
            rule.op = Op::OneOf;
            return rule;
        }
        case Name::Colour:
        case Name::Paper:
        case Name::Compression: {
            // An order such as "<" has no meaning for names. NoneOf is still possible here because
            // "!=" was read as it.
            if (rule.op != Op::Equal && rule.op != Op::NoneOf)
                return invalid(QStringLiteral("expected '=' or '!=' and a list of names after '%1'")
                                   .arg(ruleName));
            const QStringList allowed = allowedWords(rule.name);
            for (const QString& piece : rest.split(QLatin1Char(','))) {
                const QString word = piece.trimmed();
                const auto known = std::find_if(
                    allowed.begin(), allowed.end(),
                    [&](const QString& w) { return w.compare(word, Qt::CaseInsensitive) == 0; });
                bool isNumber = false;
                const std::uint32_t code = word.toUInt(&isNumber);
                // The list's spelling is stored, not the user's, so that "LZW" becomes the "lzw"
                // that allows() will be asked about.
                if (known != allowed.end()) {
                    rule.allowed.push_back(known->toStdString());
                } else if (rule.name == Name::Compression && isNumber) {
                    // By the name the check compares, where the number has one: 5 is lzw.
                    const char* named = imaging::compressionShortName(code);
                    // A code without a name is kept as plain decimal digits, the same text
                    // checkFile makes for a page with such a code. Leading zeros go, since the
                    // number is written anew.
                    rule.allowed.push_back(named ? std::string(named) : std::to_string(code));
                } else {
                    const char* what = rule.name == Name::Colour  ? "colour"
                                       : rule.name == Name::Paper ? "paper"
                                                                  : "compression";
                    return invalid(
                        QStringLiteral("unknown %1 '%2' (the names: %3)")
                            .arg(QLatin1String(what), word, allowed.join(QStringLiteral(", "))));
                }
            }
            // Changed after the loop, once all words are accepted; a "!=" rule keeps NoneOf.
            if (rule.op == Op::Equal) rule.op = Op::OneOf;
            return rule;
        }
        // Bits take both forms. "bits = 8" leaves the switch and becomes a number with Equal;
        // "bits = 8,16" and "bits != 8" become lists. Ranges and the other comparisons go on below
        // as well.
        case Name::Bits:
            if (rule.op == Op::NoneOf ||
                (rule.op == Op::Equal && rest.contains(QLatin1Char(',')))) {
                for (const QString& piece : rest.split(QLatin1Char(','))) {
                    const auto value = number(piece);
                    // An empty piece, as after a trailing comma, is refused here too, because
                    // number() gives none for it.
                    if (!value || *value != std::trunc(*value))
                        return invalid(
                            QStringLiteral("'%1' is not a number of bits").arg(piece.trimmed()));
                    // Normalised through numberText so that "8.0" is stored as "8", the text
                    // std::to_string gives for a page's bits in checkFile.
                    rule.allowed.push_back(numberText(*value).toStdString());
                }
                if (rule.op == Op::Equal) rule.op = Op::OneOf;
                return rule;
            }
            break;
        default:
            break;
    }
    // The names that take lists have returned by now, so a remaining "!=" belongs to a name
    // compared as a number, and compare() could not evaluate it.
    if (rule.op == Op::NoneOf) {
        return invalid(QStringLiteral("'!=' takes a list (colour, compression, paper, bits), "
                                      "not '%1'")
                           .arg(ruleName));
    }
    // A number, or a range of two.
    if (const qsizetype dots = rest.indexOf(QStringLiteral("..")); dots >= 0) {
        // Both ends must be present: "200.." fails because the empty right side is not a number.
        // Equal ends are accepted.
        const auto low = number(rest.left(dots));
        const auto high = number(rest.mid(dots + 2));
        if (rule.op != Op::Equal || !low || !high || *low > *high)
            return invalid(QStringLiteral("expected '= LOW..HIGH' with LOW no more than HIGH"));
        rule.op = Op::Range;
        rule.low = *low;
        rule.high = *high;
        return rule;
    }
    // The whole rest has to be one number, so "resolution = 300,400" is refused here rather than
    // read as a list.
    const auto value = number(rest);
    if (!value) return invalid(QStringLiteral("'%1' is not a number").arg(rest));
    rule.low = *value;
    return rule;
}

// The comma separates rules and also the words within a rule, so the pieces are first sorted into
// rules. "compression = lzw, ccitt-g4, bits = 1" gives three pieces and two rules, since
// "ccitt-g4" begins with no rule name and joins the piece before it. None means success; after an
// error the rules already parsed from this value remain in the vector.
std::optional<QString> addRules(const QString& value, std::vector<Rule>& rules) {
    QStringList texts;
    for (const QString& piece : value.split(QLatin1Char(','))) {
        // A piece that begins with a rule's name and an operator starts a rule.
        const QString trimmed = piece.trimmed();
        const auto name = nameAt(trimmed);
        // A bare name followed by nothing would pass the first test, because contains() finds an
        // empty string in any string. The last test rules that out, so such a piece counts as a
        // list word.
        const bool starts =
            name && operatorStarts().contains(trimmed.mid(name->second).trimmed().left(1)) &&
            !trimmed.mid(name->second).trimmed().isEmpty();
        // The first piece starts a rule whatever it holds, so that a bad beginning reaches
        // parseRule and is reported. An empty value therefore ends in an error, not in zero rules.
        if (starts || texts.isEmpty()) {
            texts << trimmed;
        } else {
            // The comma is put back because parseRule splits the list again itself.
            texts.last() += QStringLiteral(", ") + trimmed;
        }
    }
    for (const QString& text : texts) {
        auto rule = parseRule(text);
        if (const auto* error = std::get_if<QString>(&rule)) return *error;
        rules.push_back(std::get<Rule>(std::move(rule)));
    }
    return std::nullopt;
}

// One rule to a line, with no splitting at commas into further rules: a list stays whole, and a
// second rule on the same line would be read as part of the first one's value. As in addRules, the
// rules before a failing line stay in the vector.
std::optional<QString> addRuleFile(const QString& name, const QString& text,
                                   std::vector<Rule>& rules) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // The comment is cut before trimming, so a line with only a comment becomes empty and is
        // skipped. Such lines still count in the line number of an error.
        if (const qsizetype hash = line.indexOf(QLatin1Char('#')); hash >= 0) line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty()) continue;
        auto rule = parseRule(line);
        if (const auto* error = std::get_if<QString>(&rule))
            return QStringLiteral("%1:%2: %3").arg(name).arg(i + 1).arg(*error);
        rules.push_back(std::get<Rule>(std::move(rule)));
    }
    return std::nullopt;
}

// Tells whether checkFile would use its folderFirst argument for these rules. parseRule sets
// perFolder only for same-size and same-paper.
bool comparesFolders(const std::vector<Rule>& rules) {
    return std::any_of(rules.begin(), rules.end(), [](const Rule& rule) { return rule.perFolder; });
}

// Goes through the rules one by one and, within a page rule, through all images. The file gets at
// most one reason for each broken rule, while an image collects a reason from each page rule it
// breaks. To compare within a folder, pass the same folderFirst for all its files and a fresh one
// for the next folder. A file without pages breaks no page rule; only a rule on the page count can
// catch it.
Verdict checkFile(const std::vector<Rule>& rules, const imaging::PageCount& count,
                  FirstPage& folderFirst) {
    Verdict verdict;
    const std::vector<imaging::ImageFacts>& images = count.images();
    // New for each file but shared by its rules. Size and paper are separate fields, so a
    // same-size and a same-paper rule set their references independently.
    FirstPage fileFirst;
    // An absent width or length counts as 0, both in the comparison and in the text of the reason.
    const auto sizeOf = [](const imaging::ImageFacts& image) {
        return PixelSize{image.width.value_or(0), image.length.value_or(0)};
    };
    const auto sizeText = [](const PixelSize& size) {
        return QStringLiteral("%1x%2").arg(size.width).arg(size.length);
    };
    for (const Rule& rule : rules) {
        // A rule of the file as a whole.
        if (rule.name == Name::Pages || rule.name == Name::OtherImages) {
            const std::int64_t value =
                rule.name == Name::Pages ? count.pages() : count.otherImages();
            if (!compare(static_cast<double>(value), rule)) {
                verdict.reasons << QStringLiteral("%1 %2, required %3")
                                       .arg(rule.name == Name::Pages
                                                ? QStringLiteral("pages")
                                                : QStringLiteral("other images"))
                                       .arg(value)
                                       .arg(rule.required());
            }
            // The page loop is skipped, so a broken count rule adds no reason to any image.
            continue;
        }
        // A rule of each page: the file's reason names the first page that breaks it.
        std::optional<QString> first;
        // Counts pages only, while i counts all images. If the first image is not a page, the
        // second is page 1 in the reason but index 1 in imageReasons.
        std::int64_t page = 0;
        for (std::size_t i = 0; i < images.size(); ++i) {
            const imaging::ImageFacts& image = images[i];
            if (image.kind != imaging::ImageKind::Page) continue;
            ++page;
            // Stays empty as long as the page keeps the rule; the code after the switch relies on
            // that.
            QString broken;
            switch (rule.name) {
                case Name::Resolution: {
                    auto x = imaging::pixelsPerInch(image.xResolution, image.unit);
                    auto y = imaging::pixelsPerInch(image.yResolution, image.unit);
                    // A resolution that cannot be worked out on either axis breaks the rule
                    // whatever its operator, even "<".
                    if (!x || !y) {
                        broken = QStringLiteral("resolution unknown");
                        break;
                    }
                    // As the reason shows it, to a hundredth: 118.11 per centimetre is 300 per
                    // inch, not 299.9994.
                    *x = std::round(*x * 100) / 100;
                    *y = std::round(*y * 100) / 100;
                    // Both axes have to satisfy the rule: 300x200 fails ">= 300".
                    if (!compare(*x, rule) || !compare(*y, rule)) {
                        broken = QStringLiteral("resolution %1x%2 per inch")
                                     .arg(numberText(*x), numberText(*y));
                    }
                    break;
                }
                case Name::Bits:
                    // Missing bits break the rule outright, even a "!=" list. Otherwise a list is
                    // matched as text and a single bound or range as a number.
                    if (!image.bits) {
                        broken = QStringLiteral("bits unknown");
                    } else if (isList(rule.op) ? !rule.allows(std::to_string(*image.bits))
                                               : !compare(*image.bits, rule)) {
                        broken = QStringLiteral("bits %1").arg(*image.bits);
                    }
                    break;
                case Name::Colour:
                case Name::Paper:
                case Name::Compression: {
                    // Compared as the names the classes give, so that a page that passes
                    // costs no allocation.
                    std::string number;
                    // Declared outside the branches together with number, because value may point
                    // into that string and is still read after them.
                    const char* value = nullptr;
                    if (rule.name == Name::Colour) {
                        value = imaging::colourOf(image);
                    } else if (rule.name == Name::Paper) {
                        value = imaging::paperOf(image);
                    } else if (!image.compression) {
                        // A missing compression is compared as a word like the others, so under
                        // "!=" it passes unless listed.
                        value = imaging::kUnknown;
                    } else if (!(value = imaging::compressionShortName(*image.compression))) {
                        // Only a code without a short name needs this text; it matches a rule that
                        // gave the same code as a number.
                        number = std::to_string(*image.compression);
                        value = number.c_str();
                    }
                    if (!rule.allows(value)) {
                        broken = QStringLiteral("%1 %2").arg(
                            rule.name == Name::Colour  ? QStringLiteral("colour")
                            : rule.name == Name::Paper ? QStringLiteral("paper")
                                                       : QStringLiteral("compression"),
                            QLatin1String(value));
                    }
                    break;
                }
                case Name::SameSize: {
                    const PixelSize size = sizeOf(image);
                    // A reference to the stored optional, not a copy: setting it below is what
                    // later pages, and for a folder later files, are compared with.
                    std::optional<PixelSize>& reference =
                        (rule.perFolder ? folderFirst : fileFirst).size;
                    // The first page to arrive sets the measure and so passes.
                    if (!reference) {
                        reference = size;
                    } else if (!(*reference == size)) {
                        broken = QStringLiteral("%1 pixels, the %2's first page is %3")
                                     .arg(sizeText(size), scopeText(rule), sizeText(*reference));
                    }
                    break;
                }
                case Name::SamePaper: {
                    // The paper class and orientation, not the pixels: writers round A4 at 300
                    // per inch to 2479 or 2480 pixels across.
                    const auto mm = imaging::sizeInMm(image);
                    const char* paper = imaging::paperOf(mm);
                    const char* orientation = imaging::orientationOf(image, mm);
                    FirstPage& reference = rule.perFolder ? folderFirst : fileFirst;
                    // A page of unknown paper breaks the rule and is not taken as the reference.
                    // With pages of unknown, A4 and A4 paper, page 1 is reported and page 2
                    // becomes the reference for page 3.
                    if (std::string_view(paper) == imaging::kUnknown) {
                        broken = QStringLiteral("paper unknown");
                    } else if (!reference.paper) {
                        reference.paper = paper;
                        reference.orientation = orientation;
                    } else if (std::string_view(paper) != reference.paper ||
                               std::string_view(orientation) != reference.orientation) {
                        broken = QStringLiteral("%1 %2").arg(QLatin1String(paper),
                                                             QLatin1String(orientation));
                    }
                    // Applies to a mismatch and to unknown paper alike, but an unknown page that
                    // comes before any known one has no reference to name, and its reason stays
                    // "paper unknown".
                    if (!broken.isEmpty() && reference.paper) {
                        broken += QStringLiteral(", the %1's first page is %2 %3")
                                      .arg(scopeText(rule), QLatin1String(reference.paper),
                                           QLatin1String(reference.orientation));
                    }
                    break;
                }
                // Handled before the page loop and listed here only to complete the switch.
                case Name::Pages:
                case Name::OtherImages:
                    break;
            }
            if (broken.isEmpty()) continue;
            // The two same rules have no fixed requirement to quote; their reasons name the
            // reference page instead.
            if (rule.name != Name::SameSize && rule.name != Name::SamePaper)
                broken += QStringLiteral(", required ") + rule.required();
            // Made only for a file that breaks a rule: one that passes costs no allocation.
            if (verdict.imageReasons.empty()) verdict.imageReasons.resize(images.size());
            // Indexed by image, so the entries of images that are not pages exist but stay empty.
            verdict.imageReasons[i] << broken;
            // Later pages that break the same rule appear only in imageReasons.
            if (!first) first = QStringLiteral("page %1: ").arg(page) + broken;
        }
        if (first) verdict.reasons << *first;
    }
    // A file that passes has no reasons. imageReasons may be empty even for a failing file, when
    // only count rules were broken, so check its size before indexing it by image.
    return verdict;
}

}  // namespace cli
