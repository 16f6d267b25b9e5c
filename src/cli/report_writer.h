// The report's rows as the bytes of whole lines, in each of its formats: aligned text for a
// person, RFC 4180 CSV and JSON Lines for scripts. Every format gives back the exact bytes of
// every name.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "cli/acceptance_rules.h"
#include "cli/options.h"
#include "cli/paper_tally.h"
#include "imaging/check.h"
#include "imaging/image_facts.h"

namespace cli {

// A folder's own files: Files that matched, Errors those that could not be counted, Pages the
// pages of the others, and their other images (reduced-resolution copies, masks).
struct FolderRow {
    QString folder;
    std::int64_t files = 0;
    std::int64_t pages = 0;
    std::int64_t errors = 0;
    std::int64_t otherImages = 0;
    PaperTally paper{};         // the pages by paper and colour, for the paper report
    std::int64_t rejected = 0;  // files counted but rejected by the rules
    std::optional<PixelSize> firstPageSize{};  // of the folder's first page, for same-size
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
};

// The sums of the rows written.
struct Totals {
    std::int64_t rows = 0;
    std::int64_t files = 0;
    std::int64_t pages = 0;
    std::int64_t errors = 0;
    std::int64_t otherImages = 0;
    PaperTally paper{};
    std::int64_t rejected = 0;
};

class ReportWriter {
public:
    virtual ~ReportWriter() = default;

    // The header line; empty for a format without one.
    virtual QByteArray header() const = 0;
    // One row, with its line end.
    virtual QByteArray folderRow(const FolderRow& row) const = 0;
    virtual QByteArray fileRow(const FileRow& row) const = 0;
    // The line after the last row; empty for a format without one, or when it is not needed.
    virtual QByteArray total(const Totals& totals) const = 0;
};

// The writer of a kind of report in a format; check: the check asked for (the pages report
// shows what each file passed only when it is more than the count).
// rejected: with rules, each row also says what the rules rejected.
std::unique_ptr<ReportWriter> makeReportWriter(ReportKind kind, ReportFormat format,
                                               imaging::Check check = imaging::Check::Count,
                                               bool rejected = false);

// How a text row shows other images: nothing for none, else " (+N other image[s])".
QByteArray otherImagesNote(std::int64_t otherImages);

// The name of a check as the reports write it: "count", "extents" or "decode".
const char* checkName(imaging::Check check);

}  // namespace cli
