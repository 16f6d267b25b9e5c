// The fields of an image's row in the report of pages, as the writers of every format show
// them: each a short text, made without an allocation.
#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

#include <QByteArray>

#include "imaging/image_facts.h"
#include "imaging/page_class.h"
#include "reports/report_writer.h"
#include "reports/row_text.h"

namespace cli {

namespace image_fields {

using imaging::ImageFacts;

inline const char* kindName(imaging::ImageKind kind) {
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

inline std::string_view integerText(NumberBuffer& buffer, std::int64_t value) {
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return {buffer, static_cast<std::size_t>(end - buffer)};
}

inline std::string_view fixedText(NumberBuffer& buffer, double value, int places) {
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, places).ptr;
    return {buffer, static_cast<std::size_t>(end - buffer)};
}

// A number as a file states it: whole numbers without decimals (300), others with up to four
// (118.1102), one too long for that in the shortest form (1e+30); empty when it is not finite.
inline std::string_view statedText(NumberBuffer& buffer, double value) {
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

// The reasons the rules give for image (from 1) of the file of row, joined with "; ".
inline QByteArray imageReasons(const FileRow& row, std::size_t image) {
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

}  // namespace image_fields

using image_fields::CountedImages;
using image_fields::eachField;
using image_fields::eachImage;
using image_fields::GivenImage;

}  // namespace cli
