// The rows of a report read back and written again: every row a writer writes in CSV or JSON
// Lines comes out of a merge as the same writer's row in each format, byte for byte.
#include "shards/merged_rows.h"

#include <optional>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "reports/name_forms.h"
#include "reports/report_records.h"
#include "reports/report_schema.h"
#include "system/file_name.h"

namespace {

using cli::FileRow;
using cli::FolderRow;
using cli::ReportFormat;
using cli::ReportKind;

// Decodes the bytes as the program decodes a file name. A byte that is not UTF-8, such as \xE9, is
// still there when the name is written again, where QString::fromUtf8 would put U+FFFD in its
// place.
QString name(const char* bytes) {
    return platform::decodeFileName(bytes);
}

TEST(CsvFieldsTest, FieldsAsTheWriterQuotesThem) {
    // Values that need quotes (a comma, a quote, line breaks) stand beside ones that a spreadsheet
    // could take for a formula. The latter must come back as they were too, with nothing put
    // before them.
    const std::vector<QByteArray> values{"",         "plain",       "a,b",      "say \"hi\"",
                                         "\"",       "line\nbreak", "cr\r\nlf", "=SUM(A1)",
                                         "+1,-2,@x", "\xE9t\xE9",   ",",        "\"\""};
    for (const QByteArray& value : values) {
        // The value stands between two plain fields, so a reader that ends it too early or too
        // late also changes its neighbours or their number. For a,b the record is a,"a,b",z, which
        // must give three fields and not four.
        const QByteArray record = "a," + cli::csvField(value) + ",z";
        EXPECT_EQ(cli::csvFields(record), (std::vector<QByteArray>{"a", value, "z"}))
            << record.constData();
    }
    // An empty record is one empty field, not none, and a comma at the end opens a last field that
    // is empty.
    EXPECT_EQ(cli::csvFields(""), std::vector<QByteArray>{""});
    EXPECT_EQ(cli::csvFields("a,"), (std::vector<QByteArray>{"a", ""}));
    // A quote inside an unquoted field opens a quoted part, as RFC 4180's readers take it.
    EXPECT_EQ(cli::csvFields("ab\"c,d\"e,f"), (std::vector<QByteArray>{"abc,de", "f"}));
}

TEST(CsvFieldsTest, RecordsCountsRecordEndsOutsideQuotes) {
    // There are three CR LF here but two records: the one between the quotes belongs to the
    // field's text.
    EXPECT_EQ(cli::recordCount(ReportFormat::Csv, "a,1\r\n\"b\r\nc\",2\r\n"), 2);
    EXPECT_EQ(cli::recordCount(ReportFormat::Json, "{\"a\": \"\\\"\"}\n{}\n"), 2);
}

// Writes row by writer in `from`, reads it back, merges it into `to`, and compares it with the
// writer's own row in `to`.
template <typename Row, typename Write>
void expectSameRow(ReportKind kind, const cli::ReportShape& shape, const Row& row,
                   const Write& write) {
    // Only CSV and JSON Lines are read back. Text is a format to merge into, so it is among the
    // targets below and not here.
    for (const ReportFormat from : {ReportFormat::Csv, ReportFormat::Json}) {
        const auto writer = cli::makeReportWriter(kind, from, shape);
        QByteArray record = write(*writer, row);
        ASSERT_TRUE(record.endsWith('\n'));
        // The readers take a record without its end, which is CR LF in CSV and a lone LF in JSON
        // Lines.
        record.chop(record.endsWith("\r\n") ? 2 : 1);
        // A CSV record does not name its fields, so the names come from the schema of the same
        // kind and shape that the writer was made with. A JSON record brings its own.
        const std::vector<QByteArray> columns = cli::columnNamesOf(cli::reportColumns(kind, shape));
        const std::optional<cli::RecordFields> fields = from == ReportFormat::Csv
                                                            ? cli::csvRecordFields(columns, record)
                                                            : cli::jsonRecordFields(record);
        ASSERT_TRUE(fields) << record.constData();
        ASSERT_TRUE(cli::MergedRows::isRow(kind, *fields)) << record.constData();
        for (const ReportFormat to : {ReportFormat::Text, ReportFormat::Csv, ReportFormat::Json}) {
            // The expected row is written from the original row and the merged one from the fields
            // read back, so whatever the first report lost or changed shows as a difference.
            cli::MergedRows merged(kind, to, shape, STDOUT_FILENO);
            EXPECT_EQ(merged.row(*fields), write(*cli::makeReportWriter(kind, to, shape), row))
                << record.constData() << " to format " << static_cast<int>(to);
        }
    }
}

TEST(MergedRowsTest, FolderRowsComeBackInEveryFormat) {
    // A folder that could not be read has an error in place of its counts, and its name holds a
    // byte that is not UTF-8.
    FolderRow unread{name("/scans/locked \xE9")};
    unread.read = false;
    unread.error = QStringLiteral("Permission denied");
    FolderRow rejected{name("/scans/a,b \"q\"/=1+2"), 3, 7, 1};
    rejected.rejected = 2;
    rejected.otherImages = 4;
    const auto write = [](const cli::ReportWriter& writer, const FolderRow& row) {
        return writer.folderRow(row);
    };
    // The names hold a line break and a right-to-left override (U+202E), which the formats escape
    // in different ways. A merge has to get back to the name itself before it can write another
    // format's form of it.
    for (const FolderRow& row : {FolderRow{name("/scans/caf\xE9\nnew")},
                                 FolderRow{name("/\xE2\x80\xAE/x"), 1, 2, 0}, unread, rejected}) {
        // Every row goes through both shapes, so the column of rejected files is once left out and
        // once written, even where its count is 0.
        for (const bool rules : {false, true})
            expectSameRow(ReportKind::Folders, {.rejected = rules}, row, write);
    }
}

TEST(MergedRowsTest, FileRowsComeBackInEveryFormat) {
    FileRow counted{name("/scans/-x,\"y\"\xFF.tif"), 3, {}};
    counted.verified = imaging::Check::Decode;
    counted.otherImages = 1;
    // A file that failed has no page count at all, which is not the same as 0 pages, and its error
    // says why.
    const FileRow failed{name("/scans/@bad.tif"), std::nullopt,
                         QStringLiteral("the first directory offset 9 is outside the file")};
    // The row below keeps only a pointer to the verdict, so the verdict has to live until the last
    // comparison. Its two reasons must come back as the writer put them.
    cli::Verdict verdict;
    verdict.reasons << QStringLiteral("resolution 200 < 300 on page 1")
                    << QStringLiteral("colour rgb");
    FileRow rejected{name("/scans/r.tif"), 1, {}};
    rejected.verdict = &verdict;
    const auto write = [](const cli::ReportWriter& writer, const FileRow& row) {
        return writer.fileRow(row);
    };
    for (const bool rules : {false, true}) {
        for (const FileRow& row : {counted, failed})
            expectSameRow(ReportKind::Files, {.rejected = rules}, row, write);
    }
    expectSameRow(ReportKind::Files, {.rejected = true}, rejected, write);
}

TEST(MergedRowsTest, RefusesWhatNoCountWrites) {
    // In order: a count that is no number, a negative count, neither counts nor an error, bytes
    // that are not base64, and no folder name.
    const std::vector<cli::RecordFields> folders{
        {{"folder", "a"}, {"files", "x"}, {"pages", "1"}, {"errors", "0"}, {"other_images", "0"}},
        {{"folder", "a"}, {"files", "-1"}, {"pages", "1"}, {"errors", "0"}, {"other_images", "0"}},
        {{"folder", "a"}},  // no counts and no error
        {{"folder", "a"}, {"folder_bytes", "not base64!"}, {"error", "gone"}},
        {{"files", "1"}, {"pages", "1"}, {"errors", "0"}, {"other_images", "0"}},
    };
    for (const cli::RecordFields& fields : folders)
        EXPECT_FALSE(cli::MergedRows::isRow(ReportKind::Folders, fields));
    EXPECT_FALSE(cli::MergedRows::isRow(
        ReportKind::Files,
        {{"path", "a.tif"}, {"pages", "1"}, {"verified", "maybe"}, {"other_images", "0"}}));
    EXPECT_FALSE(cli::MergedRows::isRow(ReportKind::Paper, {{"folder", "a"},
                                                            {"paper", "A99"},
                                                            {"colour", "grey"},
                                                            {"pages", "1"},
                                                            {"a4_equivalents", "1.00"},
                                                            {"square_metres", "0.0624"}}));
    EXPECT_FALSE(cli::MergedRows::isRow(
        ReportKind::Pages, {{"path", "a.tif"}, {"image", "1"}, {"kind", "page\",\"x"}}));
    // A record cut off before its closing brace gives no fields at all, not those read so far.
    EXPECT_FALSE(cli::jsonRecordFields("{\"folder\": \"a\""));
    // Three values for two columns cannot be matched to names, so the record is refused as a
    // whole.
    EXPECT_FALSE(cli::csvRecordFields({"a", "b"}, "1,2,3"));
}

}  // namespace

namespace {

// The rows of one count in the order it writes them: the order a merge takes them in.
TEST(WalkOrderTest, RowsInTheOrderOfOneCount) {
    using cli::walkPlace;
    // Each before the next: a folder before its files, its files before its sub-folders, names
    // upper-cased as a listing sorts them ('-' and ' ' before '/' in bytes, not in a walk), and
    // the next path given after all of them.
    const std::vector<cli::WalkPlace> places{
        walkPlace(0, QStringLiteral("t"), false),
        walkPlace(0, QStringLiteral("t/B.tif"), true),
        walkPlace(0, QStringLiteral("t/c.tif"), true),
        walkPlace(0, QStringLiteral("t/a"), false),
        walkPlace(0, QStringLiteral("t/a/x.tif"), true),
        walkPlace(0, QStringLiteral("t/a/z"), false),
        walkPlace(0, QStringLiteral("t/a b"), false),
        walkPlace(0, QStringLiteral("t/a-b/y.tif"), true),
        walkPlace(0, QStringLiteral("t/B"), false),
        walkPlace(0, QStringLiteral("t/c"), false),
        walkPlace(0, name("t/\xE9"), false),
        walkPlace(1, QStringLiteral("a"), false),
    };
    // Every pair is compared in both directions and each place with itself, 144 comparisons for
    // the 12 places. This checks a strict order, as sorting needs: i < j is false for equal places
    // and for the reverse of each true pair.
    for (std::size_t i = 0; i < places.size(); ++i) {
        for (std::size_t j = 0; j < places.size(); ++j) {
            EXPECT_EQ(cli::walksBefore(places[i], places[j]), i < j)
                << places[i].folder.constData() << "/" << places[i].file.constData() << " vs "
                << places[j].folder.constData() << "/" << places[j].file.constData();
        }
    }
}

}  // namespace
