// The report's rows as the bytes of whole lines, in each of its formats: aligned text for a
// person, RFC 4180 CSV and JSON Lines for scripts. Every format gives back the exact bytes of
// every name.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "imaging/check.h"
#include "imaging/image_facts.h"
#include "imaging/page_count.h"
#include "reports/paper_tally.h"
#include "reports/report_kind.h"
#include "rules/acceptance_rules.h"

namespace cli {

// The files, pages and errors of a folder's whole sub-tree, itself included.
struct TreeCounts {
    std::int64_t files = 0;
    std::int64_t pages = 0;
    std::int64_t errors = 0;
};

// A folder's own files: Files that matched, Errors those that could not be counted, Pages the
// pages of the others, and their other images (reduced-resolution copies, masks). A folder that
// could not be read has no counts, only its error; a folder whose row holds its sub-folders'
// files (-s, --max-depth) names in error those of them that could not be read.
struct FolderRow {
    QString folder;
    std::int64_t files = 0;
    std::int64_t pages = 0;
    std::int64_t errors = 0;
    bool read = true;  // false: the folder could not be read, and error says why
    QString error{};
    std::optional<TreeCounts> tree{};       // --totals=tree
    std::optional<PaperTally> treePaper{};  // --totals=tree, in the bill: the sub-tree's pages
    std::int64_t otherImages = 0;
    PaperTally paper{};         // the pages by paper and colour, for the paper report
    std::int64_t rejected = 0;  // files counted but rejected by the rules
    FirstPage firstPage{};      // of the folder, for same-size and same-paper
};

// A file's count, or why there is none. For a folder that could not be read, the folder's path
// and its reason.
struct FileRow {
    QString path;
    std::optional<std::int64_t> pages;                // none for a failure
    QString error;                                    // empty for a count
    imaging::Check verified = imaging::Check::Count;  // what a counted file passed
    std::int64_t otherImages = 0;
    // What each image is, for the pages report; null when not asked for.
    const std::vector<imaging::ImageFacts>* images = nullptr;
    // Why the rules reject the file; null without rules.
    const Verdict* verdict = nullptr;
    // What the check of image data found besides (empty blocks, a page not checked); null for
    // none.
    const imaging::CheckNotes* notes = nullptr;
};

// The sums of the rows written.
struct Totals {
    std::int64_t rows = 0;
    std::int64_t files = 0;
    std::int64_t pages = 0;
    std::int64_t errors = 0;
    std::int64_t unreadFolders = 0;
    std::int64_t repeats = 0;  // files and folders left out, counted once already
    bool interrupted = false;  // the count ended before its end
    std::int64_t otherImages = 0;
    BillTotal paper{};  // the bill's lines as written
    std::int64_t rejected = 0;
};

// The fields of an image's row after its path, from "image" to "compression".
inline constexpr std::size_t kImageFieldCount = 15;

// An image's row as a report gave it: the texts of its fields after the path in their order
// (empty where the file does not say), and why the rules reject it (empty when they do not).
struct ImageFieldTexts {
    std::array<QByteArray, kImageFieldCount> fields;
    QByteArray rejected;
};

// What a report holds beyond its kind and format.
struct ReportShape {
    bool treeTotals = false;  // a folder's row also has its sub-tree's totals
    bool header = true;
    bool csvBom = false;
    // The check asked for: the pages report shows what each file passed only when it is more
    // than the count.
    imaging::Check check = imaging::Check::Count;
    // The acceptance rules were given: each row also says what they rejected.
    bool rejected = false;
    // A bill's workbook lists the files not counted and those rejected, from the count's files;
    // a merge has only the shards' lines.
    bool listsFiles = true;
};

class ReportWriter {
public:
    virtual ~ReportWriter() = default;

    // The header line; empty for a format without one.
    virtual QByteArray header() const = 0;
    // One row, with its line end.
    virtual QByteArray folderRow(const FolderRow& row) const = 0;
    virtual QByteArray fileRow(const FileRow& row) const = 0;
    // The row of one image of the counted file of row, from the texts a report gave (a merge):
    // the same bytes as the row of what the count read.
    virtual QByteArray imageRow(const FileRow&, const ImageFieldTexts&) const { return {}; }
    // The row of one line of folder's bill, as a report gave it (a merge).
    virtual QByteArray billRow(const QString&, const BillLine&) const { return {}; }
    // Whether the writer also takes the row of every file in a report of folders or paper (the
    // workbook of a bill lists the files not counted and those rejected).
    virtual bool wantsFiles() const { return false; }
    // Whether, of those, it also takes the files counted and accepted, for what their pages are
    // (the resolutions of an HTML report).
    virtual bool wantsAcceptedFiles() const { return false; }
    // The line after the last row; empty for a format without one, or when it is not needed.
    virtual QByteArray total(const Totals& totals) const = 0;
    // Ends a report that is written to a file of its own rather than line by line; returns why
    // it could not be written, or an empty text.
    virtual QString close() { return {}; }
};

// What a CSV report begins with under --csv-bom, for spreadsheets that take UTF-8 only after it.
inline constexpr QByteArrayView kByteOrderMark = "\xEF\xBB\xBF";

// A header as shape has it: none without a header (--no-header), and in CSV after the byte order
// mark that shape asks for.
QByteArray shapedHeader(ReportFormat format, const ReportShape& shape, const QByteArray& header);

// A writer whose header follows the shape of its report, for the writers of the reports that
// take no other part of it.
template <typename Writer>
class ShapedHeader final : public Writer {
public:
    template <typename... Arguments>
    ShapedHeader(ReportFormat format, const ReportShape& shape, Arguments&&... arguments)
        : Writer(std::forward<Arguments>(arguments)...), format_(format), shape_(shape) {}

    QByteArray header() const override { return shapedHeader(format_, shape_, Writer::header()); }

private:
    const ReportFormat format_;
    const ReportShape shape_;
};

// The writer of a kind of report in a format of lines (not xlsx).
std::unique_ptr<ReportWriter> makeReportWriter(ReportKind kind, ReportFormat format,
                                               const ReportShape& shape = {});

// "1 error", "2 errors": count and the noun, plural unless count is 1.
QByteArray counted(std::int64_t count, const char* singular, const char* plural);

// How a text row shows other images: nothing for none, else " (+N other image[s])".
QByteArray otherImagesNote(std::int64_t otherImages);

// The lines of a folder's row in the bill: its own pages and files not counted, or with
// --totals=tree those of its whole sub-tree.
std::vector<BillLine> billLinesOf(const FolderRow& row);

// How a text row shows what the check found besides: nothing, or " (sparse: N empty blocks)"
// and " (not checked: REASON)".
QByteArray checkNote(const imaging::CheckNotes* notes);

// The name of a check as the reports write it: "count", "extents" or "decode".
const char* checkName(imaging::Check check);

}  // namespace cli
