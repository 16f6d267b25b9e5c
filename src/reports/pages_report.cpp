/*
 * Lays out the report of pages as aligned text: a heading, a row for each image and a closing
 * total. fileRow and imageRow both hand their images to rows(), which pairs an image's fields with
 * kColumns by position. The heading, the failed rows and the image rows share cell() and
 * verifiedCell(), so they line up. The two flags are set at construction and the methods are
 * const, so no row depends on the one before.
 */
#include "reports/pages_report.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "reports/image_fields.h"
#include "reports/name_forms.h"
#include "reports/row_text.h"

namespace cli {
namespace {

// The fields of an image's row after its path (those of the report's columns, in their order),
// each with its heading and the width of its text column; a negative width aligns the text to
// the left.
struct Column {
    const char* heading;
    int textWidth;
};

constexpr std::array<Column, kImageFieldCount> kColumns{
    Column{"IMAGE", 5},     Column{"KIND", -7},   Column{"WIDTH", 6},         Column{"LENGTH", 6},
    Column{"X_RES", 7},     Column{"Y_RES", 7},   Column{"UNIT", -7},         Column{"WIDTH_MM", 8},
    Column{"LENGTH_MM", 9}, Column{"PAPER", -8},  Column{"ORIENTATION", -11}, Column{"COLOUR", -7},
    Column{"BITS", 4},      Column{"SAMPLES", 7}, Column{"COMPRESSION", -11},
};

class TextPages : public ReportWriter {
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
                // The inner block ends out before text is used again, so nothing that out still
                // does to text can come after that use.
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
        // With fewer than two rows the total would only repeat what is above it, so it is left
        // out, except for an interrupted count, which must say so.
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
        // Made once per file, line end included, since its images that are not rejected end in the
        // same bytes.
        const QByteArray path = readableName(row.path) + checkNote(row.notes) + '\n';
        return eachImage(images, [&](RowText& out, const Images& of, std::size_t image) {
            std::size_t i = 0;
            // The fields must come in the order of kColumns and be no more than it holds, because
            // i only counts them.
            of.fields(image, [&](std::string_view text) { cell(out, kColumns[i++], text); });
            if (verified_) verifiedCell(out, checkName(row.verified));
            if (rejected_) {
                const QByteArray reasons = of.reasons(image);
                if (!reasons.isEmpty()) {
                    out += readableName(row.path);
                    out += "  rejected: ";
                    out += readableName(QString::fromUtf8(reasons));
                    out += '\n';
                    // The rejected row already has its own path and line end; going on would write
                    // the path a second time.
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
        // Text wider than its column is written whole and pushes the rest to the right; without
        // the test the unsigned difference would wrap to a huge pad. KIND, with width -7, gets 3
        // spaces after its 4 letters, then the 2 between columns.
        const std::size_t pad = width > text.size() ? width - text.size() : 0;
        if (column.textWidth > 0) out.spaces(pad);
        out += text;
        if (column.textWidth < 0) out.spaces(pad);
        out += "  ";
    }
    static void verifiedCell(RowText& out, const char* text) {
        out += text;
        // Pads to 8 and adds the 2 between columns: "VERIFIED" gets 2 spaces, "-" gets 9.
        out.spaces(8 - std::min<std::size_t>(8, std::strlen(text)) + 2);
    }

    bool verified_;
    bool rejected_;
};

}  // namespace

std::unique_ptr<ReportWriter> makeTextPagesWriter(const ReportShape& shape) {
    return std::make_unique<ShapedHeader<TextPages>>(
        ReportFormat::Text, shape, shape.check != imaging::Check::Count, shape.rejected);
}

}  // namespace cli
