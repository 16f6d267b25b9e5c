#include "shards/merged_rows.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "reports/pages_report.h"
#include "reports/paper_report.h"
#include "reports/report_records.h"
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
    return platform::matchesWildcard(name, u"*.tif");
}

// A record of any kind read back.
struct ReadRow {
    FolderRow folder;       // folders, paper
    FileRow file;           // files, pages
    QString rejected;       // files: the rules' reasons
    ImageFieldTexts image;  // pages: an image's row
    bool isImage = false;
    PaperLineTexts paper;  // paper
    double squareMetres = 0;
};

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
    return true;
}

bool readImage(const RecordFields& fields, ReadRow& read) {
    if (!has(fields, "image")) return readFailure(fields, read);
    const std::optional<QString> path = nameOf(fields, "path");
    const auto image = countOf(fields, "image");
    if (!path || !image || *image == 0) return false;
    read.isImage = true;
    read.file.path = *path;
    read.file.pages = 0;
    const auto names = imageFieldNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const QString text = textOf(fields, names[i]);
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
    return true;
}

bool readPaper(const RecordFields& fields, ReadRow& read) {
    const std::optional<QString> folder = nameOf(fields, "folder");
    const auto pages = countOf(fields, "pages");
    if (!folder || !pages) return false;
    read.folder.folder = *folder;
    read.folder.pages = *pages;
    PaperLineTexts& line = read.paper;
    line.pages = QByteArray::number(static_cast<qlonglong>(*pages));
    const std::array<std::pair<QByteArray*, const char*>, 4> texts{
        {{&line.paper, "paper"},
         {&line.colour, "colour"},
         {&line.a4Equivalents, "a4_equivalents"},
         {&line.squareMetres, "square_metres"}}};
    for (const auto& [text, key] : texts) {
        const QString value = textOf(fields, key);
        if (value.isEmpty() || !plainField(value)) return false;
        *text = value.toLatin1();
    }
    bool number = false;
    read.squareMetres = line.squareMetres.toDouble(&number);
    if (!number || (line.a4Equivalents.toDouble(&number), !number)) return false;
    if (fields.count("rejected")) {
        const auto rejected = countOf(fields, "rejected");
        if (!rejected) return false;
        read.folder.rejected = *rejected;
        line.rejected = QByteArray::number(static_cast<qlonglong>(*rejected));
    }
    return PaperTally::names(line.paper.constData(), line.colour.constData());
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

std::vector<QByteArray> csvColumns(ReportKind kind, std::size_t fieldCount,
                                   QByteArrayView lastField) {
    std::vector<QByteArray> columns;
    switch (kind) {
        case ReportKind::Folders:
        case ReportKind::Files:
            for (const char* name : columnNames(kind, {})) columns.emplace_back(name);
            break;
        case ReportKind::Pages:
            columns.emplace_back("path");
            for (const char* name : imageFieldNames()) columns.emplace_back(name);
            columns.emplace_back("error");
            // The check's column comes before the rules'.
            if (fieldCount == columns.size() + 2 ||
                (fieldCount == columns.size() + 1 && checkOf(decoded(lastField))))
                columns.emplace_back("verified");
            break;
        case ReportKind::Paper:
            for (const char* name : kPaperColumns) columns.emplace_back(name);
            break;
    }
    // With the rules, one more at the end.
    if (fieldCount == columns.size() + 1) columns.emplace_back("rejected");
    return columns;
}

ReportShape shapeOfFields(ReportKind kind, const std::vector<QByteArray>& names) {
    ReportShape shape;
    const auto named = [&](const char* name) {
        return std::find(names.begin(), names.end(), QByteArray(name)) != names.end();
    };
    shape.rejected = named("rejected");
    // The pages report tells what each file passed only when more than the count was asked.
    if (kind == ReportKind::Pages && named("verified")) shape.check = imaging::Check::Extents;
    return shape;
}

MergedRows::MergedRows(ReportKind kind, ReportFormat format, const ReportShape& shape, int out)
    : kind_(kind) {
    if (kind == ReportKind::Pages) {
        auto pages = makePagesReportWriter(format, shape);
        pages_ = pages.get();
        writer_ = std::move(pages);
    } else if (kind == ReportKind::Paper) {
        auto paper = makePaperReportWriter(format, shape);
        paper_ = paper.get();
        writer_ = std::move(paper);
    } else if (format == ReportFormat::Xlsx) {
        writer_ = makeXlsxReport(kind, shape, out);
    } else {
        writer_ = makeReportWriter(kind, format, shape);
    }
}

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
bool sumRow(ReportKind kind, const ReadRow& read, Totals& totals) {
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
            const PaperLineTexts& line = read.paper;
            add(totals.pages, read.folder.pages);
            add(totals.rejected, read.folder.rejected);
            // The bill's own sums of pages stay within those of every page.
            if (fits)
                totals.paper.add(line.paper.constData(), line.colour.constData(), read.folder.pages,
                                 read.squareMetres, read.folder.rejected);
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
    overflowed_ = !sumRow(kind_, read, totals_) || overflowed_;
    return !overflowed_;
}

QByteArray MergedRows::row(const RecordFields& fields) {
    ReadRow read;
    if (!readRow(kind_, fields, read)) return {};
    overflowed_ = !sumRow(kind_, read, totals_) || overflowed_;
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
            return pages_->imageRow(read.file, read.image);
        case ReportKind::Paper:
            return paper_->lineRow(read.folder.folder, read.paper);
    }
    return {};
}

}  // namespace cli
