// Every kind of report in every format of lines has every column of its kind's schema, in every
// shape (tree totals, rules, a check of the image data): the CSV header names them in order, and
// the JSON members of its rows (a name that is not UTF-8, a count and a failure) are among them.
#include "reports/report_schema.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/image_facts.h"
#include "imaging/page_count.h"
#include "reports/report_writer.h"
#include "shards/merged_rows.h"
#include "system/file_name.h"

namespace {

using cli::ReportFormat;
using cli::ReportKind;

// The rows of every kind that together give every column a value.
struct Rows {
    Rows() {
        imaging::ImageFacts page;
        // 2480 by 3508 dots at 300 to the inch are 210.0 by 297.0 mm, an A4 page, so the columns
        // of size, paper and orientation all have a value.
        page.width = 2480;
        page.length = 3508;
        page.xResolution = 300;
        page.yResolution = 300;
        page.unit = 2;
        page.photometric = 0;
        page.bits = 1;
        page.samples = 1;
        page.compression = 4;
        images = {page};
        // These fill the columns empty_blocks and not_checked, which a report of pages has only
        // with a check of the data.
        notes.emptyBlocks = 2;
        notes.notChecked = QStringLiteral("a limit of this build");
        verdict.reasons << QStringLiteral("page 1: rejected");
        // One list of reasons for each image, and there is one image.
        verdict.imageReasons.push_back({QStringLiteral("rejected")});
        // The byte \xFC is not UTF-8, so the row also has its folder_bytes member, which is left
        // out for a name that decodes.
        folder.folder = platform::decodeFileName("m\xFCller");
        folder.files = 2;
        folder.pages = 1;
        // The folder has counts and an error at once, as when only a sub-folder could not be read.
        // One row thus fills both sets of columns.
        folder.errors = 1;
        folder.error = QStringLiteral("1 sub-folder could not be read");
        folder.tree = cli::TreeCounts{2, 1, 1};
        folder.rejected = 1;
        folder.paper.add(images, true);
        counted = {platform::decodeFileName("\xE9t\xE9.tif"),
                   1,
                   {},
                   imaging::Check::Decode,
                   0,
                   &images,
                   &verdict,
                   &notes};
        // Gives the error column its value, which the counted file leaves out.
        failed = {platform::decodeFileName("\xE9.tif"), std::nullopt,
                  QStringLiteral("not a TIFF file")};
    }

    // The counted row points into images, verdict and notes, so a copy of Rows would still point
    // into the original.
    std::vector<imaging::ImageFacts> images;
    imaging::CheckNotes notes;
    cli::Verdict verdict;
    cli::FolderRow folder;
    cli::FileRow counted;
    cli::FileRow failed;
};

// All eight combinations of tree totals, rules, and a plain count or a decode check.
std::vector<cli::ReportShape> shapes() {
    std::vector<cli::ReportShape> all;
    for (const bool tree : {false, true})
        for (const bool rejected : {false, true})
            for (const imaging::Check check : {imaging::Check::Count, imaging::Check::Decode})
                all.push_back({.treeTotals = tree, .check = check, .rejected = rejected});
    return all;
}

TEST(ReportSchemaTest, EveryFormatOfEveryKindHasEveryColumn) {
    const Rows rows;
    for (const ReportKind kind :
         {ReportKind::Folders, ReportKind::Files, ReportKind::Pages, ReportKind::Paper}) {
        for (const cli::ReportShape& shape : shapes()) {
            const std::vector<QByteArray> names =
                cli::columnNamesOf(cli::reportColumns(kind, shape));
            // Names the kind and the shape in a failure, as the same checks run for 32
            // combinations.
            const std::string what = std::to_string(static_cast<int>(kind)) + " tree " +
                                     std::to_string(shape.treeTotals) + " rules " +
                                     std::to_string(shape.rejected) + " check " +
                                     std::to_string(static_cast<int>(shape.check));
            QByteArray header;
            for (const QByteArray& name : names) header += (header.isEmpty() ? "" : ",") + name;
            EXPECT_EQ(cli::makeReportWriter(kind, ReportFormat::Csv, shape)->header(),
                      header + "\r\n")
                << what;

            const auto json = cli::makeReportWriter(kind, ReportFormat::Json, shape);
            // A writer returns nothing for a row that is not of its kind, so all three rows can be
            // given to each one.
            const QByteArray lines = json->folderRow(rows.folder) + json->fileRow(rows.counted) +
                                     json->fileRow(rows.failed);
            // Gathered over all the lines, because no single row has to hold every column.
            std::set<QByteArray> members;
            for (const QByteArray& line : lines.split('\n')) {
                // The split leaves an empty piece after the last line feed.
                if (line.isEmpty()) continue;
                const auto fields = cli::jsonRecordFields(line);
                ASSERT_TRUE(fields) << line.constData();
                for (const auto& [key, value] : *fields) {
                    members.insert(key);
                    EXPECT_NE(std::find(names.begin(), names.end(), key), names.end())
                        << what << ": " << key.constData() << " is no column";
                }
            }
            // The other direction: a column of the schema that no row ever fills fails here.
            for (const QByteArray& name : names)
                EXPECT_TRUE(members.count(name)) << what << ": no " << name.constData();
        }
    }
}

}  // namespace
