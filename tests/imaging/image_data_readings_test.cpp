// How the count and the checks of image data read what other writers put in a directory, each
// on a small file the test writes byte by byte: tiles listed under the strip tags and byte counts
// left out are read as libtiff reads them, a size that is not one number or has no pixels is no
// page, an empty block of a sparse file is no damage, and 12-bit JPEG data, which this build
// cannot decode, leaves its page not checked rather than damaged.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "imaging/page_count.h"
#include "support/missing_tool.h"
#include "support/qstring_printer.h"
#include "support/tiff_writer.h"
#include "system/folder.h"

namespace {

using imaging::Check;

constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;

// A value that stands for the offset of byte n of the file's data.
constexpr std::uint32_t kData = 0x8000'0000;
constexpr std::uint32_t at(std::uint32_t n) {
    return kData + n;
}

// An entry of the one directory of a classic little-endian file: values held in the entry when
// they fit, after the data otherwise; or, with raw, the count and the entry's value field as
// given.
struct Field {
    std::uint16_t tag;
    std::uint16_t type;
    std::vector<std::uint32_t> values;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> raw{};  // count, value field
};

// The file: header, directory at 8 (its fields sorted by tag), data, then the values that did
// not fit in their entries.
QByteArray tiffFile(std::vector<Field> fields, const QByteArray& data) {
    std::sort(fields.begin(), fields.end(),
              [](const Field& a, const Field& b) { return a.tag < b.tag; });
    const auto count = static_cast<std::uint32_t>(fields.size());
    const std::uint32_t dataStart = 8 + 2 + 12 * count + 4;
    QByteArray directory;
    QByteArray arrays;
    const auto put = [](QByteArray& to, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) to.append(static_cast<char>(value >> (8 * i)));
    };
    put(directory, count, 2);
    for (const Field& field : fields) {
        const int size = field.type == kShort ? 2 : 4;
        QByteArray values;
        for (std::uint32_t value : field.values)
            put(values, value >= kData ? dataStart + (value - kData) : value, size);
        put(directory, field.tag, 2);
        put(directory, field.type, 2);
        if (field.raw) {
            put(directory, field.raw->first, 4);
            put(directory, field.raw->second, 4);
            continue;
        }
        put(directory, static_cast<std::uint32_t>(field.values.size()), 4);
        if (values.size() <= 4) {
            directory.append(values.leftJustified(4, '\0'));
        } else {
            put(directory, dataStart + static_cast<std::uint32_t>(data.size() + arrays.size()), 4);
            arrays.append(values);
        }
    }
    put(directory, 0, 4);
    return QByteArray("II*\0\x08\0\0\0", 8) + directory + data + arrays;
}

// A grey page of width x length pixels, 8 bits, uncompressed unless fields say otherwise; fields
// add to it or replace its own.
std::vector<Field> grey(std::uint32_t width, std::uint32_t length, std::vector<Field> fields) {
    std::vector<Field> page{{256, kShort, {width}}, {257, kShort, {length}}, {258, kShort, {8}},
                            {259, kShort, {1}},     {262, kShort, {1}},      {277, kShort, {1}}};
    for (Field& field : fields) {
        std::erase_if(page, [&](const Field& own) { return own.tag == field.tag; });
        page.push_back(std::move(field));
    }
    return page;
}

// The 256 pixels of a 16 x 16 page.
QByteArray pixels(int count = 256) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i) bytes.append(static_cast<char>(i));
    return bytes;
}

// A JPEG stream whose frame has 12-bit samples: enough for libjpeg to refuse its precision.
QByteArray twelveBitJpeg() {
    return QByteArray(
               "\xFF\xD8"                                              // start of image
               "\xFF\xC0\x00\x0B\x0C\x00\x10\x00\x10\x01\x01\x11\x00"  // frame, 12 bits
               "\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00",             // scan
               25) +
           QByteArray(16, '\0') + QByteArray("\xFF\xD9", 2);
}

struct ReadingCase {
    const char* name;
    std::vector<Field> fields;
    QByteArray data;
    // Why the count fails, then the same for both checks; empty when the file is counted.
    const char* countReason;
    // Why each check fails (regular expressions), empty when it passes; "=": as Extents.
    const char* extentsReason;
    const char* decodeReason;
    std::int64_t emptyBlocks;
    // The reason the decode leaves a page not checked; null for none.
    const char* notChecked;
    // Whether tiffinfo -D reports an error.
    bool tiffinfoFails;
};

const std::vector<Field> kTilesUnderStripTags{{322, kShort, {16}},
                                              {323, kShort, {16}},
                                              {273, kLong, {at(0), at(256), at(512), at(768)}},
                                              {279, kLong, {256, 256, 256, 256}}};

const ReadingCase kCases[] = {
    // Old writers (an SGI one) list a tiled page's tiles under the strip tags.
    {"TilesUnderTheStripTags", grey(32, 32, kTilesUnderStripTags), pixels(1024), "", "", "=", 0,
     nullptr, false},
    {"TilesWithoutOffsets", grey(32, 32, {{322, kShort, {16}}, {323, kShort, {16}}}), pixels(1024),
     "", "page 1: TileOffsets is missing", "=", 0, nullptr, true},
    {"WidthOfOneValue", grey(16, 16, {{273, kLong, {at(0)}}, {279, kLong, {256}}}), pixels(), "",
     "", "=", 0, nullptr, false},
    // A size of another count is not a number, wherever its values would be.
    {"WidthOfTwoValuesInItsEntry",
     grey(16, 16, {{256, kShort, {16, 16}}, {273, kLong, {at(0)}}, {279, kLong, {256}}}), pixels(),
     "directory 1 at offset 8 has an image size that is not a number \\(ImageWidth\\)", "", "", 0,
     nullptr, true},
    {"WidthOfThreeValuesOutsideTheFile",
     grey(16, 16,
          {{256, kShort, {}, std::pair{3u, 1'000'000u}},
           {273, kLong, {at(0)}},
           {279, kLong, {256}}}),
     pixels(), "directory 1 at offset 8 has an image size that is not a number \\(ImageWidth\\)",
     "", "", 0, nullptr, true},
    // A page is an image: no pixels, no page.
    {"NoPixels", grey(0, 0, {{273, kLong, {at(0)}}, {279, kLong, {256}}}), pixels(),
     "directory 1 at offset 8: the image has no pixels \\(0 x 0\\)", "", "", 0, nullptr, true},
    {"NoRows", grey(1, 0, {{273, kLong, {at(0)}}, {279, kLong, {256}}}), pixels(),
     "directory 1 at offset 8: the image has no pixels \\(1 x 0\\)", "", "", 0, nullptr, true},
    // An old writer's uncompressed page without StripByteCounts: its one strip takes its rows.
    {"UncompressedWithoutByteCounts", grey(16, 16, {{273, kLong, {at(0)}}}), pixels(), "", "", "=",
     0, nullptr, false},
    {"UncompressedWithoutByteCountsPastTheEnd", grey(16, 16, {{273, kLong, {at(0)}}}), pixels(100),
     "",
     "page 1, strip 1: ends at 354, beyond the file's 198 bytes \\(its byte count "
     "estimated from its rows\\)",
     "=", 0, nullptr, true},
    // Without them a compressed page cannot be read.
    {"CompressedWithoutByteCounts", grey(16, 16, {{259, kShort, {5}}, {273, kLong, {at(0)}}}),
     pixels(), "", "page 1: StripByteCounts is missing", "=", 0, nullptr, true},
    // GDAL writes an empty block of a sparse file at offset 0 with a byte count of 0; libtiff's
    // own reading of strips refuses it, GDAL reads it as zeros.
    {"SparseStrip",
     grey(16, 16,
          {{278, kShort, {4}},
           {273, kLong, {at(0), 0, at(128), at(192)}},
           {279, kLong, {64, 0, 64, 64}}}),
     pixels(), "", "", "=", 1, nullptr, true},
    {"ByteCountZeroAwayFromOffsetZero",
     grey(16, 16,
          {{278, kShort, {4}},
           {273, kLong, {at(0), at(64), at(128), at(192)}},
           {279, kLong, {64, 0, 64, 64}}}),
     pixels(), "", "page 1, strip 2: its byte count is 0", "=", 0, nullptr, true},
    // This build's libjpeg decodes 8-bit data only: the page is not checked, and no damage.
    {"TwelveBitJpeg",
     grey(16, 16,
          {{258, kShort, {12}},
           {259, kShort, {7}},
           {273, kLong, {at(0)}},
           {279, kLong, {static_cast<std::uint32_t>(twelveBitJpeg().size())}}}),
     twelveBitJpeg(), "", "", "", 0,
     "page 1, strip 1: JPEGLib: Unsupported JPEG data precision 12 \\(this build decodes 8-bit "
     "JPEG data only\\)",
     true},
    // 12-bit data in a page that says 8 bits is damage, not a limit of the build.
    {"TwelveBitJpegInAnEightBitPage",
     grey(16, 16,
          {{259, kShort, {7}},
           {273, kLong, {at(0)}},
           {279, kLong, {static_cast<std::uint32_t>(twelveBitJpeg().size())}}}),
     twelveBitJpeg(), "", "", "page 1, strip 1: JPEGLib: Unsupported JPEG data precision 12", 0,
     nullptr, true},
};

bool matches(const QString& text, const std::string& pattern) {
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromStdString(pattern)))
        .match(text)
        .hasMatch();
}

void PrintTo(const ReadingCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadingTest : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(ReadingTest, IsReadAsLibtiffReadsIt) {
    const ReadingCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("f.tif"));
    testing_support::writeBytes(path, tiffFile(c.fields, c.data));
    platform::Folder folder;
    ASSERT_EQ(folder.open(QFile::encodeName(dir.path())), 0);

    const std::string countReason = c.countReason;
    const std::string decodeReason =
        std::string(c.decodeReason) == "=" ? c.extentsReason : c.decodeReason;
    for (const auto& [check, reason] : {std::pair{Check::Count, countReason},
                                        {Check::Extents, std::string(c.extentsReason)},
                                        {Check::Decode, decodeReason}}) {
        SCOPED_TRACE(static_cast<int>(check));
        const imaging::PageCount count = imaging::countPagesIn(folder, "f.tif", check);
        const std::string expected = countReason.empty() ? reason : countReason;
        if (!expected.empty()) {
            ASSERT_FALSE(count.ok());
            EXPECT_TRUE(matches(*count.failure(), expected)) << count.failure()->toStdString();
            continue;
        }
        ASSERT_TRUE(count.ok()) << count.failure()->toStdString();
        EXPECT_EQ(count.pages(), 1);
        EXPECT_EQ(count.notes().emptyBlocks, check == Check::Count ? 0 : c.emptyBlocks);
        const bool leftOut = check == Check::Decode && c.notChecked;
        EXPECT_EQ(count.checked(), leftOut ? Check::Extents : check);
        ASSERT_EQ(count.notes().notChecked.has_value(), leftOut);
        if (leftOut) {
            EXPECT_TRUE(matches(*count.notes().notChecked, c.notChecked))
                << count.notes().notChecked->toStdString();
        }
    }

    const QString tiffinfo = QStandardPaths::findExecutable(QStringLiteral("tiffinfo"));
    if (tiffinfo.isEmpty()) SKIP_WITHOUT_TOOL("tiffinfo (libtiff-tools) is not installed");
    QProcess process;
    process.start(tiffinfo, {QStringLiteral("-D"), path});
    ASSERT_TRUE(process.waitForFinished(60'000));
    bool failed = false;
    const QString output = QString::fromLocal8Bit(process.readAllStandardError());
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        failed = failed || !line.contains(QStringLiteral("Warning"));
    EXPECT_EQ(failed, c.tiffinfoFails) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, ReadingTest, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
