#include "cli/pages_report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

#include "cli/name_forms.h"
#include "cli/report_fields.h"
#include "imaging/page_class.h"

namespace cli {
namespace {

using imaging::ImageFacts;

// The fields of an image's row after its path, each with the width of its text column; a
// negative width aligns the text to the left.
struct Column {
    const char* key;
    const char* heading;
    int textWidth;
    bool number;  // written as a number in JSON
};

constexpr std::array<Column, kImageFieldCount> kColumns{
    Column{"image", "IMAGE", 5, true},
    Column{"kind", "KIND", -7, false},
    Column{"width", "WIDTH", 6, true},
    Column{"length", "LENGTH", 6, true},
    Column{"x_resolution", "X_RES", 7, true},
    Column{"y_resolution", "Y_RES", 7, true},
    Column{"unit", "UNIT", -7, false},
    Column{"width_mm", "WIDTH_MM", 8, true},
    Column{"length_mm", "LENGTH_MM", 9, true},
    Column{"paper", "PAPER", -8, false},
    Column{"orientation", "ORIENTATION", -11, false},
    Column{"colour", "COLOUR", -7, false},
    Column{"bits", "BITS", 4, true},
    Column{"samples", "SAMPLES", 7, true},
    Column{"compression", "COMPRESSION", -11, false},
};

const char* kindName(imaging::ImageKind kind) {
    switch (kind) {
        case imaging::ImageKind::Page:
            break;
        case imaging::ImageKind::Reduced:
            return "reduced";
        case imaging::ImageKind::Mask:
            return "mask";
    }
    return "page";
}

// The text of a number, written into a buffer of the caller's: a row is made without an
// allocation beyond its own.
using NumberBuffer = char[32];

std::string_view integerText(NumberBuffer& buffer, std::int64_t value) {
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return {buffer, static_cast<std::size_t>(end - buffer)};
}

std::string_view fixedText(NumberBuffer& buffer, double value, int places) {
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, places).ptr;
    return {buffer, static_cast<std::size_t>(end - buffer)};
}

// A number as a file states it: whole numbers without decimals (300), others with up to four
// (118.1102), one too long for that in the shortest form (1e+30); empty when it is not finite.
std::string_view statedText(NumberBuffer& buffer, double value) {
    if (!std::isfinite(value)) return {};
    if (value == std::trunc(value) && std::abs(value) < 1e15)
        return integerText(buffer, static_cast<std::int64_t>(value));
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    if (error != std::errc()) {
        // A float or double field may state 1e30 per inch, whose digits would not fit; the
        // shortest form always does, and is a number to JSON and to a spreadsheet alike.
        const auto shortest = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        return {buffer, static_cast<std::size_t>(shortest - buffer)};
    }
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    while (text.ends_with('0')) text.remove_suffix(1);
    if (text.ends_with('.')) text.remove_suffix(1);
    return text;
}

template <typename Number>
std::string_view optionalText(NumberBuffer& buffer, const std::optional<Number>& value) {
    return value ? integerText(buffer, static_cast<std::int64_t>(*value)) : std::string_view();
}

// Shows field(text) each field of image number `image` (from 1) in the order of kColumns; the
// text is empty where the file does not say, and lasts only until field returns.
template <typename Field>
void eachField(std::size_t image, const ImageFacts& facts, Field&& field) {
    NumberBuffer buffer;
    const auto size = imaging::sizeInMm(facts);
    field(integerText(buffer, static_cast<std::int64_t>(image)));
    field(kindName(facts.kind));
    field(optionalText(buffer, facts.width));
    field(optionalText(buffer, facts.length));
    field(statedText(buffer, facts.xResolution));
    field(statedText(buffer, facts.yResolution));
    field(imaging::unitName(facts.unit));
    field(size ? fixedText(buffer, size->width, 1) : std::string_view());
    field(size ? fixedText(buffer, size->length, 1) : std::string_view());
    field(imaging::paperOf(size));
    field(imaging::orientationOf(facts, size));
    field(imaging::colourOf(facts));
    field(optionalText(buffer, facts.bits));
    field(optionalText(buffer, facts.samples));
    const char* compression =
        facts.compression ? imaging::compressionShortName(*facts.compression) : nullptr;
    field(compression ? std::string_view(compression) : optionalText(buffer, facts.compression));
}

// Where a file's rows are written: gathered in a buffer of its own and added to the rows a
// buffer at a time, since appending the many short pieces of a row one by one to the rows costs
// as much as counting the page.
class RowText {
public:
    explicit RowText(QByteArray& rows) : rows_(rows) {}
    RowText(const RowText&) = delete;
    RowText& operator=(const RowText&) = delete;
    ~RowText() { flush(); }

    RowText& operator+=(std::string_view text) {
        if (text.empty()) return *this;  // an empty field may have no data at all
        if (text.size() > sizeof buffer_ - used_) {
            flush();
            if (text.size() > sizeof buffer_) {
                rows_.append(text.data(), static_cast<qsizetype>(text.size()));
                return *this;
            }
        }
        std::memcpy(buffer_ + used_, text.data(), text.size());
        used_ += text.size();
        return *this;
    }
    RowText& operator+=(const QByteArray& text) {
        return *this += std::string_view(text.constData(), static_cast<std::size_t>(text.size()));
    }
    RowText& operator+=(const char* text) { return *this += std::string_view(text); }
    RowText& operator+=(char c) { return *this += std::string_view(&c, 1); }
    void spaces(std::size_t count) {
        static constexpr std::string_view kSpaces = "                                ";
        while (count > 0) {
            const std::size_t part = std::min(count, kSpaces.size());
            *this += kSpaces.substr(0, part);
            count -= part;
        }
    }

private:
    void flush() {
        rows_.append(buffer_, static_cast<qsizetype>(used_));
        used_ = 0;
    }

    QByteArray& rows_;
    char buffer_[2048];
    std::size_t used_ = 0;
};

// The reasons the rules give for image (from 1) of the file of row, joined with "; ".
QByteArray imageReasons(const FileRow& row, std::size_t image) {
    if (!row.verdict || image > row.verdict->imageReasons.size()) return {};
    return row.verdict->imageReasons[image - 1].join(QStringLiteral("; ")).toUtf8();
}

// The images of a counted file as the writers take them: what the count read of each, for
// fields(i, field) to show field by field as eachField does, and the rules' reasons(i).
class CountedImages {
public:
    explicit CountedImages(const FileRow& row) : row_(row) {}
    std::size_t size() const { return row_.images ? row_.images->size() : 0; }
    template <typename Field>
    void fields(std::size_t i, Field&& field) const {
        eachField(i + 1, (*row_.images)[i], field);
    }
    QByteArray reasons(std::size_t i) const { return imageReasons(row_, i + 1); }

private:
    const FileRow& row_;
};

// One image as a report gave its row, in the same form.
class GivenImage {
public:
    explicit GivenImage(const ImageFieldTexts& image) : image_(image) {}
    std::size_t size() const { return 1; }
    template <typename Field>
    void fields(std::size_t, Field&& field) const {
        for (const QByteArray& text : image_.fields)
            field(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    }
    QByteArray reasons(std::size_t) const { return image_.rejected; }

private:
    const ImageFieldTexts& image_;
};

// The rows of images, one for each, each written by line(out, images, i).
template <typename Images, typename Line>
QByteArray eachImage(const Images& images, const Line& line) {
    QByteArray rows;
    if (images.size() == 0) return rows;
    rows.reserve(static_cast<qsizetype>(images.size()) * 160);
    RowText out(rows);
    for (std::size_t i = 0; i < images.size(); ++i) line(out, images, i);
    return rows;
}

class TextPages : public PagesReportWriter {
public:
    TextPages(bool verified, bool rejected) : verified_(verified), rejected_(rejected) {}

    QByteArray header() const override {
        QByteArray text;
        {
            RowText out(text);
            for (const Column& column : kColumns) cell(out, column, column.heading);
            if (verified_) verifiedCell(out, "VERIFIED");
            out += "PATH\n";
        }
        return text;
    }
    QByteArray folderRow(const FolderRow&) const override { return {}; }
    QByteArray fileRow(const FileRow& row) const override {
        if (!row.pages) {
            QByteArray text;
            {
                RowText out(text);
                for (const Column& column : kColumns) cell(out, column, {});
                if (verified_) verifiedCell(out, "-");
            }
            return text + readableName(row.path) + ": " + readableName(row.error) + '\n';
        }
        return rows(row, CountedImages(row));
    }
    QByteArray imageRow(const FileRow& row, const ImageFieldTexts& image) const override {
        return rows(row, GivenImage(image));
    }
    QByteArray total(const Totals& totals) const override {
        if (totals.rows < 2 && !totals.interrupted) return {};
        return (totals.interrupted ? "total, interrupted: " : "total: ") +
               counted(totals.files, "file", "files") + ", " +
               counted(totals.pages, "page", "pages") + ", " +
               counted(totals.otherImages, "other image", "other images") + ", " +
               counted(totals.errors, "error", "errors") + '\n';
    }

private:
    template <typename Images>
    QByteArray rows(const FileRow& row, const Images& images) const {
        const QByteArray path = readableName(row.path) + checkNote(row.notes) + '\n';
        return eachImage(images, [&](RowText& out, const Images& of, std::size_t image) {
            std::size_t i = 0;
            of.fields(image, [&](std::string_view text) { cell(out, kColumns[i++], text); });
            if (verified_) verifiedCell(out, checkName(row.verified));
            if (rejected_) {
                const QByteArray reasons = of.reasons(image);
                if (!reasons.isEmpty()) {
                    out += readableName(row.path);
                    out += "  rejected: ";
                    out += readableName(QString::fromUtf8(reasons));
                    out += '\n';
                    return;
                }
            }
            out += path;
        });
    }

    // A column's text, "-" for none, aligned in its width, and the space after it.
    static void cell(RowText& out, const Column& column, std::string_view text) {
        if (text.empty()) text = "-";
        const auto width = static_cast<std::size_t>(std::abs(column.textWidth));
        const std::size_t pad = width > text.size() ? width - text.size() : 0;
        if (column.textWidth > 0) out.spaces(pad);
        out += text;
        if (column.textWidth < 0) out.spaces(pad);
        out += "  ";
    }
    static void verifiedCell(RowText& out, const char* text) {
        out += text;
        out.spaces(8 - std::min<std::size_t>(8, std::strlen(text)) + 2);
    }

    bool verified_;
    bool rejected_;
};

// CSV: RFC 4180, CR LF after every record; names with their own bytes.
class CsvPages : public PagesReportWriter {
public:
    CsvPages(bool verified, bool rejected) : verified_(verified), rejected_(rejected) {}

    QByteArray header() const override {
        QByteArray text = "path";
        for (const Column& column : kColumns) text += QByteArray(",") + column.key;
        return text + ",error" + (verified_ ? ",verified" : "") + (rejected_ ? ",rejected" : "") +
               "\r\n";
    }
    QByteArray folderRow(const FolderRow&) const override { return {}; }
    QByteArray fileRow(const FileRow& row) const override {
        const QByteArray path = csvField(nameBytes(row.path));
        if (!row.pages) {
            return path + QByteArray(static_cast<qsizetype>(kColumns.size()), ',') + ',' +
                   csvField(row.error.toUtf8()) + (verified_ ? "," : "") + (rejected_ ? "," : "") +
                   "\r\n";
        }
        return rows(row, path, CountedImages(row));
    }
    QByteArray imageRow(const FileRow& row, const ImageFieldTexts& image) const override {
        return rows(row, csvField(nameBytes(row.path)), GivenImage(image));
    }
    QByteArray total(const Totals&) const override { return {}; }

private:
    template <typename Images>
    QByteArray rows(const FileRow& row, const QByteArray& path, const Images& images) const {
        const QByteArray end =
            verified_ ? QByteArray(",,") + checkName(row.verified) : QByteArray(",");
        return eachImage(images, [&](RowText& out, const Images& of, std::size_t image) {
            out += path;
            of.fields(image, [&](std::string_view text) {
                out += ',';
                out += text;
            });
            out += end;
            if (rejected_) {
                out += ',';
                out += csvField(of.reasons(image));
            }
            out += "\r\n";
        });
    }

    bool verified_;
    bool rejected_;
};

QByteArray jsonName(const QString& path) {
    QByteArray member = "\"path\": " + jsonString(path);
    if (hasUndecodableBytes(path))
        member += ", \"path_bytes\": \"" + nameBytes(path).toBase64() + '"';
    return member;
}

// JSON Lines: a field the file does not state is null.
class JsonPages : public PagesReportWriter {
public:
    JsonPages(bool verified, bool rejected) : verified_(verified), rejected_(rejected) {}

    QByteArray header() const override { return {}; }
    QByteArray folderRow(const FolderRow&) const override { return {}; }
    QByteArray fileRow(const FileRow& row) const override {
        const QByteArray path = '{' + jsonName(row.path);
        if (!row.pages) return path + ", \"error\": " + jsonString(row.error) + "}\n";
        return rows(row, path, CountedImages(row));
    }
    QByteArray imageRow(const FileRow& row, const ImageFieldTexts& image) const override {
        return rows(row, '{' + jsonName(row.path), GivenImage(image));
    }
    QByteArray total(const Totals&) const override { return {}; }

private:
    template <typename Images>
    QByteArray rows(const FileRow& row, const QByteArray& path, const Images& images) const {
        const QByteArray end = verified_
                                   ? QByteArray(", \"verified\": \"") + checkName(row.verified) +
                                         '"' + checkNoteMembers(row.notes)
                                   : QByteArray();
        return eachImage(images, [&](RowText& out, const Images& of, std::size_t image) {
            out += path;
            std::size_t i = 0;
            of.fields(image, [&](std::string_view text) {
                const Column& column = kColumns[i++];
                out += ", \"";
                out += column.key;
                out += "\": ";
                if (text.empty()) {
                    out += "null";
                } else if (column.number) {
                    out += text;
                } else {
                    out += '"';
                    out += text;
                    out += '"';
                }
            });
            out += end;
            if (rejected_) {
                out += ", \"rejected\": ";
                out += jsonString(QString::fromUtf8(of.reasons(image)));
            }
            out += "}\n";
        });
    }

    bool verified_;
    bool rejected_;
};

}  // namespace

std::array<const char*, kImageFieldCount> imageFieldNames() {
    std::array<const char*, kImageFieldCount> names{};
    for (std::size_t i = 0; i < kColumns.size(); ++i) names[i] = kColumns[i].key;
    return names;
}

std::unique_ptr<PagesReportWriter> makePagesReportWriter(ReportFormat format,
                                                         const ReportShape& shape) {
    const bool verified = shape.check != imaging::Check::Count;
    switch (format) {
        case ReportFormat::Text:
            return std::make_unique<ShapedHeader<TextPages>>(format, shape, verified,
                                                             shape.rejected);
        case ReportFormat::Csv:
            return std::make_unique<ShapedHeader<CsvPages>>(format, shape, verified,
                                                            shape.rejected);
        case ReportFormat::Json:
        case ReportFormat::Xlsx:  // refused with these reports
            break;
    }
    return std::make_unique<JsonPages>(verified, shape.rejected);
}

}  // namespace cli
