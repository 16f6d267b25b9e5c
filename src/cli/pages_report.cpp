#include "cli/pages_report.h"

#include <array>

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

constexpr std::array kColumns{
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
using Fields = std::array<QByteArray, kColumns.size()>;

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

template <typename Number>
QByteArray optionalNumber(const std::optional<Number>& value) {
    return value ? integerField(*value) : QByteArray();
}

// The fields of image number `image` (from 1); empty where the file does not say.
Fields fieldsOf(std::size_t image, const ImageFacts& facts) {
    const auto size = imaging::sizeInMm(facts);
    QByteArray compression;
    if (facts.compression) {
        const char* name = imaging::compressionShortName(*facts.compression);
        compression = name ? QByteArray(name) : integerField(*facts.compression);
    }
    return {integerField(static_cast<std::int64_t>(image)),
            kindName(facts.kind),
            optionalNumber(facts.width),
            optionalNumber(facts.length),
            statedField(facts.xResolution),
            statedField(facts.yResolution),
            imaging::unitName(facts.unit),
            size ? fixedField(size->width, 1) : QByteArray(),
            size ? fixedField(size->length, 1) : QByteArray(),
            imaging::paperOf(facts),
            imaging::orientationOf(facts),
            imaging::colourOf(facts),
            optionalNumber(facts.bits),
            optionalNumber(facts.samples),
            compression};
}

// The rows of a counted file, one for each image, made by line from its fields.
template <typename Line>
QByteArray eachImage(const FileRow& row, const Line& line) {
    QByteArray lines;
    if (!row.images) return lines;
    for (std::size_t i = 0; i < row.images->size(); ++i)
        lines += line(fieldsOf(i + 1, (*row.images)[i]));
    return lines;
}

class TextPages : public ReportWriter {
public:
    explicit TextPages(bool verified) : verified_(verified) {}

    QByteArray header() const override {
        Fields headings;
        for (std::size_t i = 0; i < kColumns.size(); ++i) headings[i] = kColumns[i].heading;
        return line(headings, verified_ ? QByteArray("VERIFIED") : QByteArray()) + "PATH\n";
    }
    QByteArray folderRow(const FolderRow&) const override { return {}; }
    QByteArray fileRow(const FileRow& row) const override {
        if (!row.pages) {
            return line(Fields{}, verified_ ? QByteArray("-") : QByteArray()) +
                   readableName(row.path) + ": " + readableName(row.error) + '\n';
        }
        const QByteArray path = readableName(row.path) + '\n';
        return eachImage(row, [&](const Fields& fields) {
            return line(fields, verified_ ? QByteArray(checkName(row.verified)) : QByteArray()) +
                   path;
        });
    }
    QByteArray total(const Totals& totals) const override {
        if (totals.rows < 2) return {};
        return "total: " + integerField(totals.files) + " files, " + integerField(totals.pages) +
               " pages, " + integerField(totals.otherImages) + " other images, " +
               integerField(totals.errors) + " errors\n";
    }

private:
    static QByteArray line(const Fields& fields, const QByteArray& verified) {
        QByteArray text;
        for (std::size_t i = 0; i < kColumns.size(); ++i) {
            const int width = kColumns[i].textWidth;
            const QByteArray value = fields[i].isEmpty() ? QByteArray("-") : fields[i];
            text +=
                (width < 0 ? value.leftJustified(-width, ' ') : value.rightJustified(width, ' ')) +
                "  ";
        }
        if (!verified.isEmpty()) text += verified.leftJustified(8, ' ') + "  ";
        return text;
    }

    bool verified_;
};

// CSV: RFC 4180, CR LF after every record; names with their own bytes.
class CsvPages : public ReportWriter {
public:
    explicit CsvPages(bool verified) : verified_(verified) {}

    QByteArray header() const override {
        QByteArray text = "path";
        for (const Column& column : kColumns) text += QByteArray(",") + column.key;
        return text + ",error" + (verified_ ? ",verified" : "") + "\r\n";
    }
    QByteArray folderRow(const FolderRow&) const override { return {}; }
    QByteArray fileRow(const FileRow& row) const override {
        const QByteArray path = csvField(nameBytes(row.path));
        if (!row.pages) {
            return path + QByteArray(static_cast<qsizetype>(kColumns.size()), ',') + ',' +
                   csvField(row.error.toUtf8()) + (verified_ ? "," : "") + "\r\n";
        }
        const QByteArray end =
            QByteArray(",") +
            (verified_ ? QByteArray(",") + checkName(row.verified) : QByteArray()) + "\r\n";
        return eachImage(row, [&](const Fields& fields) {
            QByteArray text = path;
            for (const QByteArray& field : fields) text += ',' + field;
            return text + end;
        });
    }
    QByteArray total(const Totals&) const override { return {}; }

private:
    bool verified_;
};

QByteArray jsonName(const QString& path) {
    QByteArray member = "\"path\": " + jsonString(path);
    if (hasUndecodableBytes(path))
        member += ", \"path_bytes\": \"" + nameBytes(path).toBase64() + '"';
    return member;
}

// JSON Lines: a field the file does not state is null.
class JsonPages : public ReportWriter {
public:
    explicit JsonPages(bool verified) : verified_(verified) {}

    QByteArray header() const override { return {}; }
    QByteArray folderRow(const FolderRow&) const override { return {}; }
    QByteArray fileRow(const FileRow& row) const override {
        const QByteArray path = '{' + jsonName(row.path);
        if (!row.pages) return path + ", \"error\": " + jsonString(row.error) + "}\n";
        const QByteArray end =
            (verified_ ? QByteArray(", \"verified\": \"") + checkName(row.verified) + '"'
                       : QByteArray()) +
            "}\n";
        return eachImage(row, [&](const Fields& fields) {
            QByteArray text = path;
            for (std::size_t i = 0; i < kColumns.size(); ++i) {
                text += QByteArray(", \"") + kColumns[i].key + "\": ";
                if (fields[i].isEmpty()) {
                    text += "null";
                } else if (kColumns[i].number) {
                    text += fields[i];
                } else {
                    text += '"' + fields[i] + '"';
                }
            }
            return text + end;
        });
    }
    QByteArray total(const Totals&) const override { return {}; }

private:
    bool verified_;
};

}  // namespace

std::unique_ptr<ReportWriter> makePagesReportWriter(ReportFormat format, imaging::Check check) {
    const bool verified = check != imaging::Check::Count;
    switch (format) {
        case ReportFormat::Text:
            return std::make_unique<TextPages>(verified);
        case ReportFormat::Csv:
            return std::make_unique<CsvPages>(verified);
        case ReportFormat::Json:
            break;
    }
    return std::make_unique<JsonPages>(verified);
}

}  // namespace cli
