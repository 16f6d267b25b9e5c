#include "shards/merged_rows.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "reports/paper_tally.h"
#include "reports/report_records.h"
#include "reports/report_schema.h"
#include "reports/xlsx_report.h"
#include "rules/acceptance_rules.h"
#include "system/file_name.h"
#include "system/path_text.h"
#include "system/wildcard.h"

namespace cli {
namespace {

QString decoded(QByteArrayView bytes) {
    return platform::decodeFileName(
        std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())));
}

bool has(const RecordFields& fields, const char* key) {
    const auto found = fields.find(key);
    return found != fields.end() && !found->second.isEmpty();
}

QString textOf(const RecordFields& fields, const char* key) {
    const auto found = fields.find(key);
    return found == fields.end() ? QString() : found->second;
}

// A name, exact from its key_bytes (base64) where the report gives them; none when those are
// not base64 or the report has no such field at all.
std::optional<QString> nameOf(const RecordFields& fields, const char* key) {
    const QString bytes = textOf(fields, (QByteArray(key) + "_bytes").constData());
    if (!bytes.isEmpty()) {
        const auto exact = QByteArray::fromBase64Encoding(bytes.toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
        if (!exact || exact.decoded.contains('\0')) return std::nullopt;
        return decoded(*exact);
    }
    const auto found = fields.find(key);
    if (found == fields.end()) return std::nullopt;
    if (fields.json && !fields.strings.contains(key)) return std::nullopt;
    return found->second;
}

// A count as a count writes it: digits without a leading zero, that fit in 64 bits (a JSON
// number, not a string).
std::optional<std::int64_t> countOf(const RecordFields& fields, const char* key) {
    if (fields.json && fields.strings.contains(key)) return std::nullopt;
    const QString text = textOf(fields, key);
    if (text.isEmpty() || (text.size() > 1 && text.front() == u'0') ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<imaging::Check> checkOf(const QString& name) {
    for (const imaging::Check check :
         {imaging::Check::Count, imaging::Check::Extents, imaging::Check::Decode}) {
        if (name == QLatin1String(checkName(check))) return check;
    }
    return std::nullopt;
}

// A field of an image's row or a bill's that the writers put in as it stands: a word or a
// number (1e+30 among them), never anything that would need quoting.
bool plainField(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c.isLetterOrNumber() && c.unicode() < 0x80) || c == u'.' || c == u'-' ||
               c == u'_' || c == u'+';
    });
}

// Whether a path that could not be counted is a file's: the files of a folder are the TIFF
// names in it. A path without one is a folder, or a path given, that could not be read, which
// a count leaves out of its totals.
bool namesAFile(const QString& path) {
    const QString name = platform::splitPath(path).name;
    return platform::matchesWildcard(name, platform::tiffWildcard());
}

// A record of any kind read back.
struct ReadRow {
    FolderRow folder;       // folders, paper
    FileRow file;           // files, pages
    QString rejected;       // files: the rules' reasons
    ImageFieldTexts image;  // pages: an image's row
    bool isImage = false;
    BillLine bill;              // paper: a line of a folder's bill
    imaging::CheckNotes notes;  // files, pages: what the check of image data found besides
};

// The notes of the check of image data, where a report has them; false for a count that is no
// count.
bool readNotes(const RecordFields& fields, ReadRow& read) {
    if (has(fields, "empty_blocks")) {
        const auto blocks = countOf(fields, "empty_blocks");
        if (!blocks || *blocks == 0) return false;
        read.notes.emptyBlocks = *blocks;
    }
    if (has(fields, "not_checked")) read.notes.notChecked = textOf(fields, "not_checked");
    if (read.notes.emptyBlocks > 0 || read.notes.notChecked) read.file.notes = &read.notes;
    return true;
}

bool readFolder(const RecordFields& fields, ReadRow& read) {
    FolderRow& row = read.folder;
    const std::optional<QString> folder = nameOf(fields, "folder");
    if (!folder) return false;
    row.folder = *folder;
    row.error = textOf(fields, "error");
    if (has(fields, "files")) {
        const auto files = countOf(fields, "files");
        const auto pages = countOf(fields, "pages");
        const auto errors = countOf(fields, "errors");
        const auto others = countOf(fields, "other_images");
        if (!files || !pages || !errors || !others) return false;
        row.files = *files;
        row.pages = *pages;
        row.errors = *errors;
        row.otherImages = *others;
    } else {
        if (row.error.isEmpty()) return false;
        row.read = false;
    }
    if (fields.count("rejected")) {
        const auto rejected = countOf(fields, "rejected");
        if (!rejected) return false;
        row.rejected = *rejected;
    }
    return true;
}

// The path, and the error of a row of a path that could not be counted.
bool readFailure(const RecordFields& fields, ReadRow& read) {
    const std::optional<QString> path = nameOf(fields, "path");
    if (!path) return false;
    read.file.path = *path;
    read.file.error = textOf(fields, "error");
    return !read.file.error.isEmpty();
}

bool readFile(const RecordFields& fields, ReadRow& read) {
    if (!has(fields, "pages")) return readFailure(fields, read);
    FileRow& row = read.file;
    const std::optional<QString> path = nameOf(fields, "path");
    const auto pages = countOf(fields, "pages");
    const auto others = countOf(fields, "other_images");
    const auto verified = checkOf(textOf(fields, "verified"));
    if (!path || !pages || !others || !verified) return false;
    row.path = *path;
    row.pages = *pages;
    row.otherImages = *others;
    row.verified = *verified;
    read.rejected = textOf(fields, "rejected");
    return readNotes(fields, read);
}

// The names of an image's fields after its path.
const std::vector<QByteArray>& imageFieldNames() {
    static const std::vector<QByteArray> names = [] {
        std::vector<QByteArray> all = columnNamesOf(reportColumns(ReportKind::Pages, {}));
        return std::vector<QByteArray>(all.begin() + 1, all.begin() + 1 + kImageFieldCount);
    }();
    return names;
}

bool readImage(const RecordFields& fields, ReadRow& read) {
    if (!has(fields, "image")) return readFailure(fields, read);
    const std::optional<QString> path = nameOf(fields, "path");
    const auto image = countOf(fields, "image");
    if (!path || !image || *image == 0) return false;
    read.isImage = true;
    read.file.path = *path;
    read.file.pages = 0;
    const std::vector<QByteArray>& names = imageFieldNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const QString text = textOf(fields, names[i].constData());
        if (!plainField(text)) return false;
        read.image.fields[i] = text.toLatin1();
    }
    const QByteArray& kind = read.image.fields[1];
    if (kind != "page" && kind != "reduced" && kind != "mask") return false;
    if (fields.count("verified")) {
        const auto verified = checkOf(textOf(fields, "verified"));
        if (!verified) return false;
        read.file.verified = *verified;
    }
    read.image.rejected = textOf(fields, "rejected").toUtf8();
    return readNotes(fields, read);
}

// An amount of a bill's line with its places of decimals, as a count writes it.
std::optional<std::int64_t> amountOf(const RecordFields& fields, const char* key, int places) {
    return parseFixedDigits(textOf(fields, key).toLatin1(), places);
}

bool readPaper(const RecordFields& fields, ReadRow& read) {
    const std::optional<QString> folder = nameOf(fields, "folder");
    const auto pages = countOf(fields, "pages");
    const auto files = countOf(fields, "files");
    const auto a4 = amountOf(fields, "a4_equivalents", 2);
    const auto area = amountOf(fields, "square_metres", 4);
    if (!folder || !pages || !files || !a4 || !area) return false;
    BillLine& line = read.bill;
    if (!billLineNamed(textOf(fields, "paper").toLatin1(), textOf(fields, "colour").toLatin1(),
                       line))
        return false;
    read.folder.folder = *folder;
    line.files = *files;
    line.pages = *pages;
    line.a4Hundredths = *a4;
    line.squareMetreTenThousandths = *area;
    line.acceptedA4Hundredths = *a4;
    if (fields.count("rejected")) {
        const auto rejected = countOf(fields, "rejected");
        const auto rejectedPages = countOf(fields, "rejected_pages");
        const auto acceptedPages = countOf(fields, "accepted_pages");
        const auto acceptedA4 = amountOf(fields, "accepted_a4_equivalents", 2);
        std::int64_t sum = 0;
        if (!rejected || !rejectedPages || !acceptedPages || !acceptedA4 ||
            __builtin_add_overflow(*rejectedPages, *acceptedPages, &sum) || sum != *pages)
            return false;
        line.rejectedFiles = *rejected;
        line.rejectedPages = *rejectedPages;
        line.acceptedA4Hundredths = *acceptedA4;
    }
    return true;
}

bool readRow(ReportKind kind, const RecordFields& fields, ReadRow& read) {
    switch (kind) {
        case ReportKind::Folders:
            break;
        case ReportKind::Files:
            return readFile(fields, read);
        case ReportKind::Pages:
            return readImage(fields, read);
        case ReportKind::Paper:
            return readPaper(fields, read);
    }
    return readFolder(fields, read);
}

}  // namespace

std::optional<RecordFields> csvRecordFields(const std::vector<QByteArray>& columns,
                                            QByteArrayView record) {
    const std::vector<QByteArray> values = csvFields(record);
    if (values.size() != columns.size()) return std::nullopt;
    RecordFields fields;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (values[i].contains('\0')) return std::nullopt;
        fields[columns[i]] = decoded(values[i]);
    }
    return fields;
}

std::optional<RecordFields> jsonRecordFields(QByteArrayView record) {
    std::optional<std::vector<JsonMember>> members = jsonObject(record);
    if (!members) return std::nullopt;
    RecordFields fields;
    fields.json = true;
    std::set<QByteArray, std::less<>> keys;
    for (JsonMember& member : *members) {
        if (!keys.insert(member.key).second || member.key.contains('\0') ||
            member.text.contains(QChar(0)))
            return std::nullopt;
        if (!member.isString && member.text == QLatin1String("null")) continue;
        if (member.isString) fields.strings.insert(member.key);
        fields[member.key] = std::move(member.text);
    }
    return fields;
}

std::vector<QByteArray> csvColumns(ReportKind kind, std::size_t fieldCount) {
    // The shapes that a shard's report of kind can have (--shard gives no tree totals), each
    // with a number of columns of its own.
    for (const bool rejected : {false, true}) {
        for (const bool verified : {false, true}) {
            if (verified && kind != ReportKind::Pages && kind != ReportKind::Files) continue;
            ReportShape shape;
            shape.rejected = rejected;
            shape.check = verified ? imaging::Check::Extents : imaging::Check::Count;
            const std::vector<Column> columns = reportColumns(kind, shape);
            if (columns.size() == fieldCount) return columnNamesOf(columns);
        }
    }
    // Another number of fields: no row will be one of the kind's.
    return columnNamesOf(reportColumns(kind, {}));
}

ReportShape shapeOfFields(ReportKind kind, const std::vector<QByteArray>& names) {
    ReportShape shape;
    const auto named = [&](const char* name) {
        return std::find(names.begin(), names.end(), QByteArray(name)) != names.end();
    };
    shape.rejected = named("rejected");
    // The pages report tells what each file passed only when more than the count was asked,
    // and both the notes of that check.
    if ((kind == ReportKind::Pages && named("verified")) || named("not_checked"))
        shape.check = imaging::Check::Extents;
    return shape;
}

namespace {

ReportShape withoutFileLists(ReportShape shape) {
    shape.listsFiles = false;
    return shape;
}

}  // namespace

MergedRows::MergedRows(ReportKind kind, ReportFormat format, const ReportShape& shape, int out,
                       std::unique_ptr<ReportWriter> page)
    : kind_(kind),
      writer_(page                           ? std::move(page)
              : format == ReportFormat::Xlsx ? makeXlsxReport(kind, withoutFileLists(shape), out)
                                             : makeReportWriter(kind, format, shape)) {}

MergedRows::~MergedRows() = default;

void MergedRows::takeTotals(const ShardTotals& sums) {
    sums.setIn(totals_);
}

bool MergedRows::isRow(ReportKind kind, const RecordFields& fields) {
    ReadRow read;
    return readRow(kind, fields, read);
}

namespace {

// sum += value, unless that would not fit.
bool addTo(std::int64_t& sum, std::int64_t value) {
    return !__builtin_add_overflow(sum, value, &sum);
}

// Adds read to totals as a count of kind adds it up; false, when a sum would not fit, with the
// sums that fit added.
// billSums: the sums of every line's amounts so far.
bool sumRow(ReportKind kind, const ReadRow& read, Totals& totals, BillLine& billSums) {
    // The totals as a count adds them up: a folder's row in the reports of folders and paper, a
    // file's in those of files and pages (a path that could not be read at all in none).
    bool fits = true;
    const auto add = [&](std::int64_t& total, std::int64_t value) {
        fits = addTo(total, value) && fits;
    };
    const auto addFile = [&](std::int64_t pages, std::int64_t errors) {
        add(totals.rows, 1);
        add(totals.files, 1);
        add(totals.pages, pages);
        add(totals.errors, errors);
    };
    switch (kind) {
        case ReportKind::Folders: {
            const FolderRow& row = read.folder;
            add(totals.rows, 1);
            add(totals.files, row.files);
            add(totals.pages, row.pages);
            add(totals.errors, row.errors);
            add(totals.otherImages, row.otherImages);
            add(totals.rejected, row.rejected);
            if (!row.read) add(totals.unreadFolders, 1);
            break;
        }
        case ReportKind::Files: {
            const FileRow& row = read.file;
            if (!read.rejected.isEmpty()) add(totals.rejected, 1);
            if (row.pages) {
                addFile(*row.pages, 0);
                add(totals.otherImages, row.otherImages);
            } else if (namesAFile(row.path)) {
                addFile(0, 1);
            } else {
                add(totals.unreadFolders, 1);
            }
            break;
        }
        case ReportKind::Pages: {
            if (!read.isImage) {
                if (namesAFile(read.file.path))
                    addFile(0, 1);
                else
                    add(totals.unreadFolders, 1);
                break;
            }
            const bool page = read.image.fields[1] == "page";
            // A file's first image starts its row of the totals.
            if (read.image.fields[0] == "1") addFile(0, 0);
            add(page ? totals.pages : totals.otherImages, 1);
            break;
        }
        case ReportKind::Paper: {
            const BillLine& line = read.bill;
            add(totals.pages, line.pages);
            add(totals.rejected, line.rejectedFiles);
            // Every amount of the bill summed over all its lines: each line of its totals holds
            // a part of that, so it fits when the whole does.
            for (std::int64_t BillLine::*amount :
                 {&BillLine::files, &BillLine::pages, &BillLine::a4Hundredths,
                  &BillLine::squareMetreTenThousandths, &BillLine::rejectedFiles,
                  &BillLine::rejectedPages, &BillLine::acceptedA4Hundredths})
                add(billSums.*amount, line.*amount);
            if (fits) totals.paper.add(line);
            break;
        }
    }
    return fits;
}

}  // namespace

std::optional<WalkPlace> MergedRows::placeOf(ReportKind kind, const RecordFields& fields,
                                             std::int64_t given) {
    const bool ofFolders = kind == ReportKind::Folders || kind == ReportKind::Paper;
    const std::optional<QString> path = nameOf(fields, ofFolders ? "folder" : "path");
    if (!path) return std::nullopt;
    // A path that could not be counted is a folder's, unless it names a file.
    const bool counted = has(fields, kind == ReportKind::Pages ? "image" : "pages");
    return walkPlace(given, *path, !ofFolders && (counted || namesAFile(*path)));
}

bool MergedRows::add(const RecordFields& fields) {
    ReadRow read;
    if (!readRow(kind_, fields, read)) return false;
    overflowed_ = !sumRow(kind_, read, totals_, billSums_) || overflowed_;
    return !overflowed_;
}

QByteArray MergedRows::row(const RecordFields& fields) {
    ReadRow read;
    if (!readRow(kind_, fields, read)) return {};
    overflowed_ = !sumRow(kind_, read, totals_, billSums_) || overflowed_;
    switch (kind_) {
        case ReportKind::Folders:
            return writer_->folderRow(read.folder);
        case ReportKind::Files: {
            Verdict verdict;
            if (!read.rejected.isEmpty()) {
                verdict.reasons << read.rejected;
                read.file.verdict = &verdict;
            }
            return writer_->fileRow(read.file);
        }
        case ReportKind::Pages:
            if (!read.isImage) return writer_->fileRow(read.file);
            return writer_->imageRow(read.file, read.image);
        case ReportKind::Paper:
            return writer_->billRow(read.folder.folder, read.bill);
    }
    return {};
}

}  // namespace cli
