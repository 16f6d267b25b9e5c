// The report's lines in each format, and the forms of a name in them: a script gets back every
// name's exact bytes from each format.
#include "reports/report_writer.h"

#include <limits>
#include <vector>

#include <QList>

#include <gtest/gtest.h>

#include "error_log/error_log_line.h"
#include "reports/html_text.h"
#include "reports/name_forms.h"
#include "reports/pages_report.h"
#include "reports/report_records.h"
#include "reports/report_schema.h"
#include "shards/merged_rows.h"
#include "system/file_name.h"
#include "system/text_controls.h"

namespace {

using cli::ReportFormat;
using cli::ReportKind;

// Compares whole report lines, byte for byte, with literals for folders, files, pages and paper,
// each as text, CSV and JSON. Names enter as raw bytes through this helper, so a test can use one
// that is not valid UTF-8, and the name tests check the escaped forms that the report lines then
// rely on. Rows and totals are built by hand and passed straight to a writer, with no counting
// done. The resolution test goes one step further and parses the written rows again, as a merge of
// reports would.
QString name(const char* bytes) {
    return platform::decodeFileName(bytes);
}

TEST(NameFormsTest, EachFormOfAStrangeName) {
    // Not UTF-8 (0xE9), a newline, a tab, DEL, NEL (U+0085), a backslash, a comma and quotes.
    const QString strange = name("caf\xE9\n\t\x7F\xC2\x85\\,\"\xE2\x82\xAC.tif");
    EXPECT_EQ(cli::readableName(strange),
              QByteArray("caf\\xE9\\x0A\\x09\\x7F\\xC2\\x85\\\\,\"\xE2\x82\xAC.tif"));
    EXPECT_EQ(cli::nameBytes(strange), QByteArray("caf\xE9\n\t\x7F\xC2\x85\\,\"\xE2\x82\xAC.tif"));
    EXPECT_TRUE(cli::hasUndecodableBytes(strange));
    EXPECT_FALSE(cli::hasUndecodableBytes(name("caf\xC3\xA9")));
    EXPECT_EQ(cli::jsonString(strange),
              QByteArray("\"caf\xEF\xBF\xBD\\n\\t\\u007f\\u0085\\\\,\\\"\xE2\x82\xAC.tif\""));
    EXPECT_EQ(cli::jsonString(name("\x01\x1F")), QByteArray("\"\\u0001\\u001f\""));
    // A page's text: U+FFFD for the byte, the controls as the text report writes them, markup
    // escaped (a name's own "&amp;" too).
    EXPECT_EQ(cli::htmlName(strange),
              QByteArray("caf\xEF\xBF\xBD\\x0A\\x09\\x7F\\xC2\\x85\\\\,&quot;\xE2\x82\xAC.tif"));
    EXPECT_EQ(cli::htmlName(name("<a href='x'>&amp;</a>")),
              QByteArray("&lt;a href=&#39;x&#39;&gt;&amp;amp;&lt;/a&gt;"));
    EXPECT_EQ(cli::csvField("plain"), QByteArray("plain"));
    EXPECT_EQ(cli::csvField("a,b"), QByteArray("\"a,b\""));
    EXPECT_EQ(cli::csvField("say \"hi\""), QByteArray("\"say \"\"hi\"\"\""));
    EXPECT_EQ(cli::csvField("two\r\nlines"), QByteArray("\"two\r\nlines\""));
    // A lone CR or LF breaks a record as well for many readers: quoted too.
    EXPECT_EQ(cli::csvField("lone\rcr"), QByteArray("\"lone\rcr\""));
    EXPECT_EQ(cli::csvField("lone\nlf"), QByteArray("\"lone\nlf\""));
}

// Characters a terminal acts on (CSI, U+009B, starts an escape sequence on many) or that show a
// name reversed (the right-to-left override U+202E makes "evil\u202Efdp.tif" read "evilfit.pdf")
// reach no report, nor the error log, as they are.
TEST(NameFormsTest, TerminalAndBidirectionalControlsAreEscapedInEveryForm) {
    struct Case {
        const char* bytes;  // the name, UTF-8
        const char* text;   // readableName
        const char* json;   // jsonString, without the quotes
    };
    const Case cases[] = {
        {"a\xC2\x9B"
         "2Jb",
         "a\\xC2\\x9B2Jb", "a\\u009b2Jb"},
        {"a\x7F"
         "b",
         "a\\x7Fb", "a\\u007fb"},
        {"evil\xE2\x80\xAE"
         "fdp.tif",
         "evil\\xE2\\x80\\xAEfdp.tif", "evil\\u202efdp.tif"},
        {"a\xE2\x81\xA6"
         "b\xE2\x81\xA9",
         "a\\xE2\\x81\\xA6b\\xE2\\x81\\xA9", "a\\u2066b\\u2069"},
        {"a\xE2\x80\x8F"
         "b\xD8\x9C",
         "a\\xE2\\x80\\x8Fb\\xD8\\x9C", "a\\u200fb\\u061c"},
        // Right-to-left letters themselves are a name's own and stay.
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
         "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(cli::readableName(name(c.bytes)), QByteArray(c.text));
        EXPECT_EQ(cli::jsonString(name(c.bytes)), '"' + QByteArray(c.json) + '"');
        const QString logged = run::errorLogLine(name(c.bytes));
        // The line is checked one UTF-16 unit at a time, so a single control left anywhere in it
        // fails the case.
        for (const QChar ch : logged) EXPECT_FALSE(platform::isTextControl(ch.unicode()));
    }
    // The log, unlike the reports, does not spell the character out: the override becomes one
    // question mark, and the original name cannot be recovered from the line.
    EXPECT_EQ(run::errorLogLine(name("evil\xE2\x80\xAE"
                                     "fdp.tif")),
              QStringLiteral("Could not open file named: evil?fdp.tif"));
}

TEST(ReportWriterTest, FoldersInEachFormat) {
    // The page count needs more than 32 bits. With 11 digits it is also one wider than its text
    // column, which must push the rest of the line right and not cut the number.
    const cli::FolderRow row{name("box/caf\xE9"), 3, 12345678901, 1};
    const cli::Totals one{1, 3, 12345678901, 1};
    const cli::Totals two{2, 5, 12345678902, 1};
    // With read set to false the counts have no meaning: text shows dashes, CSV leaves the fields
    // empty and JSON leaves out the keys.
    cli::FolderRow unread{name("a,b")};
    unread.read = false;
    unread.error = QStringLiteral("Permission denied");

    const auto text = cli::makeReportWriter(ReportKind::Folders, ReportFormat::Text);
    EXPECT_EQ(text->header(), "     FILES       PAGES      ERRORS  FOLDER\n");
    EXPECT_EQ(text->folderRow(row), "         3  12345678901           1  box/caf\\xE9\n");
    // The first number of Totals is the count of rows. After a single row a total would only
    // repeat it, so text writes one from two rows on, unless the count was interrupted.
    EXPECT_EQ(text->total(one), "");
    EXPECT_EQ(text->total(two), "         5  12345678902           1  total\n");
    EXPECT_EQ(text->folderRow(unread),
              "         -           -           -  a,b: Permission denied\n");
    cli::Totals stopped = one;
    stopped.interrupted = true;
    EXPECT_EQ(text->total(stopped), "         3  12345678901           1  total, interrupted\n");

    // CSV is UTF-8 throughout; the bytes of a name that is not come in its last column.
    const auto csv = cli::makeReportWriter(ReportKind::Folders, ReportFormat::Csv);
    EXPECT_EQ(csv->header(), "folder,files,pages,errors,other_images,error,folder_bytes\r\n");
    // The name column shows U+FFFD for the byte 0xE9, so the last column carries the raw bytes of
    // the name in Base64. For a name that decodes, such as the one in the unread row below, that
    // column stays empty.
    EXPECT_EQ(csv->folderRow(row), "box/caf\xEF\xBF\xBD,3,12345678901,1,0,,Ym94L2NhZuk=\r\n");
    // Only text has a total line. In CSV and JSON it would be one more record, which a script
    // adding up the rows would count twice.
    EXPECT_EQ(csv->total(two), "");
    EXPECT_EQ(csv->folderRow(unread), "\"a,b\",,,,,Permission denied,\r\n");

    const auto json = cli::makeReportWriter(ReportKind::Folders, ReportFormat::Json);
    EXPECT_EQ(json->header(), "");
    EXPECT_EQ(json->folderRow(row),
              "{\"folder\": \"box/caf\xEF\xBF\xBD\", \"folder_bytes\": \"Ym94L2NhZuk=\", "
              "\"files\": 3, \"pages\": 12345678901, \"errors\": 1, \"other_images\": 0}\n");
    EXPECT_EQ(json->total(two), "");
    EXPECT_EQ(json->folderRow(unread), "{\"folder\": \"a,b\", \"error\": \"Permission denied\"}\n");
    // A report of folders has no rows of files.
    EXPECT_EQ(csv->fileRow({name("a.tif"), 1, {}, imaging::Check::Count}), "");
}

TEST(ReportWriterTest, FilesInEachFormat) {
    const cli::FileRow counted{name("a b.tif"), 7, {}, imaging::Check::Extents};
    const cli::FileRow thumbnails{name("t.tif"), 2, {}, imaging::Check::Count, 2};
    // No page count together with a reason makes a failed row. It shows no check as verified, even
    // though the row itself carries one.
    const cli::FileRow failed{name("x,y.tif"), std::nullopt, QStringLiteral("not a TIFF file"),
                              imaging::Check::Count};

    const auto text = cli::makeReportWriter(ReportKind::Files, ReportFormat::Text);
    EXPECT_EQ(text->header(), "     PAGES  VERIFIED  PATH\n");
    EXPECT_EQ(text->fileRow(counted), "         7  extents   a b.tif\n");
    EXPECT_EQ(text->fileRow(failed), "         -  -         x,y.tif: not a TIFF file\n");
    // Other images show in text only where there are any.
    EXPECT_EQ(text->fileRow(thumbnails), "         2  count     t.tif (+2 other images)\n");
    EXPECT_EQ(text->total({2, 2, 7, 1}), "         7            total: 2 files, 1 error\n");
    // The file count comes from the second number, not from the rows in the first: three rows with
    // one file give "1 file". Each noun takes its plural from its own count.
    EXPECT_EQ(text->total({3, 1, 7, 2}), "         7            total: 1 file, 2 errors\n");
    cli::Totals withOthers{2, 2, 7, 1};
    withOthers.otherImages = 1;
    EXPECT_EQ(text->total(withOthers),
              "         7            total: 2 files, 1 error (+1 other image)\n");

    const auto csv = cli::makeReportWriter(ReportKind::Files, ReportFormat::Csv);
    EXPECT_EQ(csv->header(), "path,pages,error,verified,other_images,path_bytes\r\n");
    EXPECT_EQ(csv->fileRow(counted), "a b.tif,7,,extents,0,\r\n");
    EXPECT_EQ(csv->fileRow(thumbnails), "t.tif,2,,count,2,\r\n");
    EXPECT_EQ(csv->fileRow(failed), "\"x,y.tif\",,not a TIFF file,,,\r\n");
    // A byte order mark before the header, or alone without one.
    EXPECT_EQ(
        cli::makeReportWriter(ReportKind::Files, ReportFormat::Csv, {.csvBom = true})->header(),
        "\xEF\xBB\xBFpath,pages,error,verified,other_images,path_bytes\r\n");
    EXPECT_EQ(cli::makeReportWriter(ReportKind::Files, ReportFormat::Csv,
                                    {.header = false, .csvBom = true})
                  ->header(),
              "\xEF\xBB\xBF");

    const auto json = cli::makeReportWriter(ReportKind::Files, ReportFormat::Json);
    EXPECT_EQ(json->fileRow(counted),
              "{\"path\": \"a b.tif\", \"pages\": 7, \"verified\": "
              "\"extents\", \"other_images\": 0}\n");
    EXPECT_EQ(json->fileRow(failed), "{\"path\": \"x,y.tif\", \"error\": \"not a TIFF file\"}\n");
    EXPECT_EQ(json->folderRow({name("box"), 1, 1, 0}), "");
}

// An A4 page at 300 dpi with its thumbnail, which states no resolution.
std::vector<imaging::ImageFacts> pageAndThumbnail() {
    // Kind, unit, bits and samples keep their defaults, which the rows below show as page, inch, 1
    // and 1. The size follows from the resolution: 2480 / 300 * 25.4 is 209.97, written 210.0 mm,
    // and 3508 / 300 * 25.4 is 297.01, written 297.0 mm.
    imaging::ImageFacts page;
    page.width = 2480;
    page.length = 3508;
    page.xResolution = 300;
    page.yResolution = 300;
    page.photometric = 0;
    page.compression = 4;
    imaging::ImageFacts thumbnail;
    thumbnail.kind = imaging::ImageKind::Reduced;
    thumbnail.width = 124;
    thumbnail.length = 175;
    thumbnail.photometric = 2;
    thumbnail.bits = 8;
    thumbnail.samples = 3;
    thumbnail.compression = 34676;  // one without a name here
    return {page, thumbnail};
}

TEST(ReportWriterTest, PagesInEachFormat) {
    const auto images = pageAndThumbnail();
    const cli::FileRow counted{name("s,1.tif"), 1, {}, imaging::Check::Extents, 1, &images};
    const cli::FileRow failed{name("x.tif"), std::nullopt, QStringLiteral("not a TIFF file")};

    const auto csv = cli::makeReportWriter(ReportKind::Pages, ReportFormat::Csv);
    EXPECT_EQ(csv->header(),
              "path,image,kind,width,length,x_resolution,y_resolution,unit,width_mm,length_mm,"
              "paper,orientation,colour,bits,samples,compression,error,path_bytes\r\n");
    EXPECT_EQ(csv->fileRow(counted),
              "\"s,1.tif\",1,page,2480,3508,300,300,inch,210.0,297.0,A4,portrait,bilevel,1,1,"
              "ccitt-g4,,\r\n"
              "\"s,1.tif\",2,reduced,124,175,,,inch,,,unknown,portrait,rgb,8,3,34676,,\r\n");
    EXPECT_EQ(csv->fileRow(failed), "x.tif,,,,,,,,,,,,,,,,not a TIFF file,\r\n");
    // With a check of the data, what each file passed.
    const auto verified = cli::makeReportWriter(ReportKind::Pages, ReportFormat::Csv,
                                                {.check = imaging::Check::Extents});
    EXPECT_TRUE(
        verified->header().endsWith(",error,verified,path_bytes,empty_blocks,not_checked\r\n"));
    EXPECT_TRUE(verified->fileRow(counted).endsWith(",34676,,extents,,,\r\n"));

    const auto json = cli::makeReportWriter(ReportKind::Pages, ReportFormat::Json);
    EXPECT_EQ(json->fileRow(counted).split('\n').at(1),
              "{\"path\": \"s,1.tif\", \"image\": 2, \"kind\": \"reduced\", \"width\": 124, "
              "\"length\": 175, \"x_resolution\": null, \"y_resolution\": null, \"unit\": "
              "\"inch\", \"width_mm\": null, \"length_mm\": null, \"paper\": \"unknown\", "
              "\"orientation\": \"portrait\", \"colour\": \"rgb\", \"bits\": 8, \"samples\": 3, "
              "\"compression\": \"34676\"}");
    EXPECT_EQ(json->fileRow(failed), "{\"path\": \"x.tif\", \"error\": \"not a TIFF file\"}\n");

    const auto text = cli::makeReportWriter(ReportKind::Pages, ReportFormat::Text);
    EXPECT_EQ(text->fileRow(counted).split('\n').at(1),
              "    2  reduced     124     175        -        -  inch            -          -  "
              "unknown   portrait     rgb         8        3  34676        s,1.tif");
    cli::Totals totals{2, 2, 1, 1};
    totals.otherImages = 1;
    EXPECT_EQ(text->total(totals), "total: 2 files, 1 page, 1 other image, 1 error\n");
    totals.otherImages = 2;
    totals.pages = 3;
    totals.errors = 0;
    // A count cut short says so, even after a single file.
    totals.interrupted = true;
    EXPECT_EQ(text->total(totals),
              "total, interrupted: 2 files, 3 pages, 2 other images, 0 errors\n");
    totals.rows = 1;
    totals.files = 1;
    EXPECT_EQ(text->total(totals),
              "total, interrupted: 1 file, 3 pages, 2 other images, 0 errors\n");
}

// A resolution is written as the file states it, whatever its size: a float or double field may
// state more digits than fixed notation has room for, and its row must still be numbers that a
// merge of the reports takes back.
TEST(ReportWriterTest, PagesStateAResolutionOfAnySizeAsANumber) {
    const struct {
        double resolution;
        const char* text;
    } cases[] = {
        {299.9999, "299.9999"}, {1.0 / 3, "0.3333"}, {1e20, "100000000000000000000"},
        {1e30, "1e+30"},        {-1e30, "-1e+30"},   {3e38, "3e+38"},
        {1e300, "1e+300"},
    };
    for (const auto& c : cases) {
        auto images = pageAndThumbnail();
        images.resize(1);
        images[0].xResolution = c.resolution;
        const cli::FileRow row{name("a.tif"), 1, {}, imaging::Check::Count, 0, &images};
        QByteArray csv = cli::makeReportWriter(ReportKind::Pages, ReportFormat::Csv)->fileRow(row);
        EXPECT_EQ(csv.split(',').value(5), c.text) << c.text;
        QByteArray json =
            cli::makeReportWriter(ReportKind::Pages, ReportFormat::Json)->fileRow(row);
        EXPECT_TRUE(json.contains(QByteArray("\"x_resolution\": ") + c.text + ", "))
            << json.constData();

        const std::vector<QByteArray> columns =
            cli::columnNamesOf(cli::reportColumns(ReportKind::Pages, {}));
        csv.chop(2);
        json.chop(1);
        const auto fromCsv = cli::csvRecordFields(columns, csv);
        const auto fromJson = cli::jsonRecordFields(json);
        ASSERT_TRUE(fromCsv && fromJson) << c.text;
        EXPECT_TRUE(cli::MergedRows::isRow(ReportKind::Pages, *fromCsv)) << csv.constData();
        EXPECT_TRUE(cli::MergedRows::isRow(ReportKind::Pages, *fromJson)) << json.constData();
    }
}

// The bill: a line per paper size and colour, each file in the line of its first page, and a
// line of the files not counted. Its totals are the sums of its lines as written: two lines of
// 0.1247 m² add up to 0.2494, not to the 0.2495 of the pages' whole area.
TEST(ReportWriterTest, PaperInEachFormat) {
    auto images = pageAndThumbnail();
    images.push_back(images.front());
    images.back().xResolution = std::numeric_limits<double>::quiet_NaN();
    cli::FolderRow row{name("box")};
    row.paper.add(images);  // two pages, one of them of no known size; the thumbnail is no page
    row.paper.add(images);
    row.errors = 1;
    cli::Totals totals;
    totals.paper.add(cli::billLines(row.paper, row.errors));
    totals.paper.add(cli::billLines(row.paper, row.errors));

    const auto csv = cli::makeReportWriter(ReportKind::Paper, ReportFormat::Csv);
    EXPECT_EQ(csv->header(),
              "folder,paper,colour,pages,a4_equivalents,square_metres,files,folder_bytes\r\n");
    EXPECT_EQ(csv->folderRow(row),
              "box,A4,bilevel,2,2.00,0.1247,2,\r\n"
              "box,unknown,bilevel,2,0.00,0.0000,0,\r\n"
              "box,not-counted,,0,0.00,0.0000,1,\r\n");
    EXPECT_EQ(csv->total(totals), "");

    const auto json = cli::makeReportWriter(ReportKind::Paper, ReportFormat::Json);
    EXPECT_EQ(json->folderRow(row).split('\n').at(0),
              "{\"folder\": \"box\", \"paper\": \"A4\", \"colour\": \"bilevel\", \"pages\": 2, "
              "\"a4_equivalents\": 2.00, \"square_metres\": 0.1247, \"files\": 2}");

    const auto text = cli::makeReportWriter(ReportKind::Paper, ReportFormat::Text);
    EXPECT_EQ(
        text->total(totals),
        "         4           4            4.00         0.2494  A4           bilevel  total\n"
        "         0           4            0.00         0.0000  unknown      bilevel  total\n"
        "         2           0            0.00         0.0000  not-counted  -        total\n"
        "         6           8            4.00         0.2494  all          all      total\n");
    // A bill cut short says so in every total, and also when no page was counted before.
    totals.interrupted = true;
    EXPECT_EQ(text->total(totals).split('\n').at(3),
              "         6           8            4.00         0.2494  all          all      "
              "total, interrupted");
    cli::Totals none;
    EXPECT_EQ(text->total(none), "");
    none.interrupted = true;
    EXPECT_EQ(text->total(none),
              "         0           0            0.00         0.0000  all          all      total, "
              "interrupted\n");
}

}  // namespace
