// The checks of a page's image data on damaged files the tests write: each damage is found by
// the check that can see it, with a reason that names the page and the strip or tile, while the
// count alone still counts the file whose chain is whole; and libtiff's own tiffinfo -D agrees
// with the decode on which files are damaged.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <ostream>
#include <string>
#include <vector>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <tiffio.h>

#include <gtest/gtest.h>

#include "imaging/page_count.h"
#include "support/missing_tool.h"
#include "support/qstring_printer.h"
#include "support/tiff_writer.h"
#include "system/folder.h"

namespace {

using imaging::Check;
using testing_support::TiffOptions;

constexpr std::uint16_t kStripOffsets = 273;
constexpr std::uint16_t kStripByteCounts = 279;
constexpr std::uint16_t kTileOffsets = 324;
constexpr std::uint16_t kCompression = 259;
constexpr std::uint16_t kImageWidth = 256;
constexpr std::uint16_t kImageLength = 257;
constexpr std::uint16_t kTileWidth = 322;
constexpr std::uint16_t kTileLength = 323;

// Points the entry of field tag in the main chain's directory index of a classic little-endian
// file at target, where its values are then looked for.
void pointFieldAt(const QString& path, int index, std::uint16_t tag, std::uint32_t target) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const auto number = [&](qsizetype at, int size) {
        std::uint32_t value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    const auto directory =
        static_cast<qsizetype>(testing_support::directoryOffsets(path).at(std::size_t(index)));
    const std::uint32_t entries = number(directory, 2);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const qsizetype entry = directory + 2 + 12 * qsizetype(i);
        if (number(entry, 2) != tag) continue;
        for (int b = 0; b < 4; ++b) bytes[entry + 8 + b] = static_cast<char>(target >> (8 * b));
        ASSERT_TRUE(file.seek(0));
        ASSERT_EQ(file.write(bytes), bytes.size());
        return;
    }
    FAIL() << "no field " << tag;
}

// The size of the file at path.
std::uint32_t sizeOf(const QString& path) {
    return static_cast<std::uint32_t>(QFile(path).size());
}

struct DamageCase {
    const char* name;
    int pages;
    TiffOptions options;
    // Damages the file at path.
    std::function<void(const QString& path)> damage;
    // The reasons of the two checks, as regular expressions; empty when the check passes.
    const char* extentsReason;
    const char* decodeReason;
    // Whether tiffinfo -D, which decodes every strip or tile as well, reports an error.
    bool tiffinfoFails;
};

TiffOptions pattern(std::uint16_t compression, int width, int height, int rowsPerStrip = 0) {
    TiffOptions options;
    options.compression = compression;
    options.width = width;
    options.height = height;
    options.rowsPerStrip = rowsPerStrip;
    options.patterned = true;
    return options;
}

TiffOptions bilevel(std::uint16_t compression) {
    TiffOptions options = pattern(compression, 200, 120);
    options.bitsPerSample = 1;
    return options;
}

TiffOptions rgb(std::uint16_t compression, int tileSize = 0) {
    TiffOptions options = pattern(compression, 96, 64, 16);
    options.samplesPerPixel = 3;
    options.tileSize = tileSize;
    return options;
}

// Scrambles the middle of strip or tile `strile` of page `index`.
std::function<void(const QString&)> scrambleMiddle(int index, int strile) {
    return [=](const QString& path) {
        const auto striles = testing_support::striles(path, index);
        const auto& s = striles.at(static_cast<std::size_t>(strile));
        testing_support::scrambleBytes(path, s.offset + s.byteCount / 3, s.byteCount / 3);
    };
}

const DamageCase kDamageCases[] = {
    {"CutInTheLastStrip", 4, pattern(COMPRESSION_NONE, 60, 40),
     [](const QString& path) {
         testing_support::moveStrileToEnd(path, 3, 0);
         const QFile file(path);
         testing_support::truncateFile(path, static_cast<std::uint64_t>(file.size()) - 1000);
     },
     "page 4, strip 1: ends at [0-9,]+, beyond the file's [0-9,]+ bytes", "=", true},
    {"OffsetBeyondTheEnd", 3, pattern(COMPRESSION_LZW, 40, 40),
     [](const QString& path) {
         testing_support::setFieldValue(path, 1, kStripOffsets, 0, 1'234'567);
     },
     "page 2, strip 1: starts at 1,234,567, beyond the file's [0-9,]+ bytes", "=", true},
    {"ZeroByteCount", 2, pattern(COMPRESSION_ADOBE_DEFLATE, 40, 40, 10),
     [](const QString& path) { testing_support::setFieldValue(path, 0, kStripByteCounts, 1, 0); },
     "page 1, strip 2: its byte count is 0", "=", true},
    {"TooFewStripEntries", 2, pattern(COMPRESSION_NONE, 40, 40, 10),
     [](const QString& path) { testing_support::setFieldCount(path, 1, kStripOffsets, 3); },
     "page 2: StripOffsets has 3 entries, the page needs 4", "=",
     // libtiff warns, ignores the field and reads the page from what else it finds.
     false},
    // 40 rows of 15 a strip are 3 strips, the last one short.
    {"TooFewStripEntriesForRowsThatDoNotDivide", 1, pattern(COMPRESSION_NONE, 40, 40, 15),
     [](const QString& path) { testing_support::setFieldCount(path, 0, kStripOffsets, 2); },
     "page 1: StripOffsets has 2 entries, the page needs 3", "=", false},
    {"StripOffsetsBeyondTheEnd", 1, pattern(COMPRESSION_NONE, 40, 40, 10),
     [](const QString& path) { pointFieldAt(path, 0, kStripOffsets, sizeOf(path) + 100); },
     "page 1: StripOffsets starts at [0-9,]+, beyond the file's [0-9,]+ bytes", "=", true},
    {"StripByteCountsCutOffByTheEnd", 1, pattern(COMPRESSION_NONE, 40, 40, 10),
     [](const QString& path) { pointFieldAt(path, 0, kStripByteCounts, sizeOf(path) - 4); },
     "page 1: StripByteCounts ends at [0-9,]+, beyond the file's [0-9,]+ bytes", "=", true},
    // 4,294,967,295 rows of one row a strip, in three planes: more strips than libtiff numbers.
    {"MoreStripsThanThirtyTwoBitsNumber", 1,
     [] {
         TiffOptions options = rgb(COMPRESSION_NONE);
         options.separatePlanes = true;
         options.width = 1;
         options.height = 70'000;  // so that ImageLength is written in 32 bits
         options.rowsPerStrip = 1;
         return options;
     }(),
     [](const QString& path) {
         testing_support::setFieldValue(path, 0, kImageLength, 0, 0xFFFF'FFFF);
     },
     "page 1: it needs more than 4,294,967,295 strips", "=", true},
    {"BigTiffBigEndianStripBeyondTheEnd", 2,
     [] {
         TiffOptions options = pattern(COMPRESSION_LZW, 40, 40, 10);
         options.bigEndian = true;
         options.bigTiff = true;
         return options;
     }(),
     [](const QString& path) {
         testing_support::setFieldValue(path, 1, kStripOffsets, 3, 0xF000'0000);
     },
     "page 2, strip 4: starts at 4,026,531,840, beyond the file's [0-9,]+ bytes", "=", true},
    {"NoStripByteCounts", 1, pattern(COMPRESSION_LZW, 40, 40, 10),
     [](const QString& path) { testing_support::renameTag(path, 0, kStripByteCounts, 65000); },
     "page 1: StripByteCounts is missing", "=", true},
    {"TooFewStripsForThePlanes", 1,
     [] {
         TiffOptions options = rgb(COMPRESSION_NONE);
         options.separatePlanes = true;
         return options;
     }(),
     [](const QString& path) { testing_support::setFieldCount(path, 0, kStripByteCounts, 4); },
     "page 1: StripByteCounts has 4 entries, the page needs 12", "=", true},
    {"TileBeyondTheEnd", 2, rgb(COMPRESSION_ADOBE_DEFLATE, 32),
     [](const QString& path) {
         const QFile file(path);
         testing_support::setFieldValue(path, 1, kTileOffsets, 4,
                                        static_cast<std::uint64_t>(file.size()) - 10);
     },
     "page 2, tile 5: ends at [0-9,]+, beyond the file's [0-9,]+ bytes", "=",
     // tiffinfo maps the file, and libtiff then gives up on such a tile without a word.
     false},
    {"CorruptLzw", 2, pattern(COMPRESSION_LZW, 64, 64, 16), scrambleMiddle(1, 2), "",
     "page 2, strip 3: .*(LZW|code).*", true},
    {"CorruptDeflate", 2, pattern(COMPRESSION_ADOBE_DEFLATE, 64, 64, 16), scrambleMiddle(0, 1), "",
     "page 1, strip 2: ZIPDecode: .+", true},
    {"CorruptGroup4", 3, bilevel(COMPRESSION_CCITTFAX4), scrambleMiddle(2, 0), "",
     "page 3, strip 1: Fax4Decode: .+", true},
    {"CorruptJpeg", 2, rgb(COMPRESSION_JPEG), scrambleMiddle(1, 1), "",
     "page 2, strip 2: JPEGLib: Corrupt JPEG data.*",
     // libjpeg calls damaged data only a warning, and decodes the rest as grey.
     false},
    // A tile or a row larger than the decode's one buffer is refused, not allocated.
    {"TilesLargerThanTheDecodeHolds", 1, rgb(COMPRESSION_ADOBE_DEFLATE, 32),
     [](const QString& path) {
         testing_support::setFieldValue(path, 0, kTileWidth, 0, 8208);
         testing_support::setFieldValue(path, 0, kTileLength, 0, 8208);
     },
     "", "page 1: its tiles are larger than this check decodes \\(67108864 bytes\\)", true},
    {"RowsLargerThanTheDecodeHolds", 1,
     [] {
         TiffOptions options = pattern(COMPRESSION_ADOBE_DEFLATE, 70'000, 2);  // 32-bit width
         return options;
     }(),
     [](const QString& path) {
         testing_support::setFieldValue(path, 0, kImageWidth, 0, 70'000'000);
     },
     "", "page 1: its rows are larger than this check decodes \\(67108864 bytes\\)", true},
    // A bilevel page of 40,000 pixels square (200 MB) in one JBIG strip, which libtiff decodes
    // only whole: refused as a tile that large is, never handed to its row decoder.
    {"JbigStripLargerThanTheDecodeHolds", 1,
     [] {
         TiffOptions options = bilevel(COMPRESSION_NONE);
         options.width = 40'000;
         options.height = 2;
         options.rowsPerStrip = 40'000;
         return options;
     }(),
     [](const QString& path) {
         testing_support::setFieldValue(path, 0, kImageLength, 0, 40'000);
         testing_support::setFieldValue(path, 0, kCompression, 0, COMPRESSION_JBIG);
     },
     "", "page 1: its strips are larger than this check decodes \\(67108864 bytes\\)", true},
    {"CodecNotBuilt", 2, pattern(COMPRESSION_NONE, 16, 16),
     [](const QString& path) { testing_support::setFieldValue(path, 1, kCompression, 0, 34712); },
     "", "page 2: compression 34712 \\(JPEG 2000\\) is not supported by this build", true},
};

// Whether the whole of text matches the regular expression.
bool matches(const QString& text, const std::string& pattern) {
    const QRegularExpression expression(
        QRegularExpression::anchoredPattern(QString::fromStdString(pattern)));
    return expression.match(text).hasMatch();
}

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class DamageTest : public ::testing::TestWithParam<DamageCase> {};

// The verdict of libtiff's own tool: whether it reports an error (not only warnings).
bool tiffinfoFails(const QString& tiffinfo, const QString& path, QString& output) {
    QProcess process;
    process.start(tiffinfo, {QStringLiteral("-D"), path});
    process.waitForFinished(60'000);
    output = QString::fromLocal8Bit(process.readAllStandardError());
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.contains(QStringLiteral("Warning"))) return true;
    }
    return false;
}

TEST_P(DamageTest, IsFoundByTheCheckThatCanSeeIt) {
    const DamageCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = QStringLiteral("damaged.tif");
    const QString path = dir.filePath(name);
    testing_support::writeTiff(path, c.pages, c.options);
    c.damage(path);
    platform::Folder folder;
    ASSERT_EQ(folder.open(QFile::encodeName(dir.path())), 0);

    const imaging::PageCount count =
        imaging::countPagesIn(folder, QFile::encodeName(name), Check::Count);
    ASSERT_TRUE(count.ok()) << count.failure()->toStdString();
    EXPECT_EQ(count.pages(), c.pages);
    EXPECT_EQ(count.checked(), Check::Count);

    const std::string decodeReason =
        std::string(c.decodeReason) == "=" ? c.extentsReason : c.decodeReason;
    for (const auto& [check, reason] :
         {std::pair{Check::Extents, std::string(c.extentsReason)}, {Check::Decode, decodeReason}}) {
        const imaging::PageCount checked =
            imaging::countPagesIn(folder, QFile::encodeName(name), check);
        SCOPED_TRACE(check == Check::Extents ? "extents" : "decode");
        if (reason.empty()) {
            EXPECT_TRUE(checked.ok()) << checked.failure()->toStdString();
            EXPECT_EQ(checked.pages(), c.pages);
            EXPECT_EQ(checked.checked(), check);
        } else {
            ASSERT_FALSE(checked.ok());
            EXPECT_TRUE(matches(*checked.failure(), reason)) << checked.failure()->toStdString();
        }
    }

    const QString tiffinfo = QStandardPaths::findExecutable(QStringLiteral("tiffinfo"));
    if (tiffinfo.isEmpty()) SKIP_WITHOUT_TOOL("tiffinfo (libtiff-tools) is not installed");
    QString output;
    EXPECT_EQ(tiffinfoFails(tiffinfo, path, output), c.tiffinfoFails) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, DamageTest, ::testing::ValuesIn(kDamageCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Several threads checking files at once each get what one thread alone gets: libtiff's handlers
// and the decode's buffer belong to each call.
TEST(PageCheckThreadsTest, ThreadsCheckingAtOnceGetWhatOneThreadGets) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<QString> names;
    for (const DamageCase& c : kDamageCases) {
        names.push_back(QString::fromLatin1(c.name) + QStringLiteral(".tif"));
        const QString path = dir.filePath(names.back());
        testing_support::writeTiff(path, c.pages, c.options);
        c.damage(path);
        names.push_back(QStringLiteral("whole-") + names.back());
        testing_support::writeTiff(dir.filePath(names.back()), c.pages, c.options);
    }
    platform::Folder folder;
    ASSERT_EQ(folder.open(QFile::encodeName(dir.path())), 0);
    const auto outcomes = [&] {
        std::vector<QString> result;
        for (const QString& name : names) {
            for (const Check check : {Check::Extents, Check::Decode}) {
                const imaging::PageCount count =
                    imaging::countPagesIn(folder, QFile::encodeName(name), check);
                result.push_back(count.ok() ? QString::number(count.pages()) : *count.failure());
            }
        }
        return result;
    };
    const std::vector<QString> alone = outcomes();
    std::vector<std::future<std::vector<QString>>> threads;
    for (int i = 0; i < 8; ++i) threads.push_back(std::async(std::launch::async, outcomes));
    for (auto& thread : threads) EXPECT_EQ(thread.get(), alone);
}

// A strip too large to decode at once is decoded row by row, and its damage still found.
TEST(PageCheckLargeStripTest, IsDecodedRowByRow) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("large.tif"));
    // 70 MB of grey pixels in one Deflate strip: more than the 64 MiB the decode holds at once.
    testing_support::writeTiff(path, 1, pattern(COMPRESSION_ADOBE_DEFLATE, 10'000, 7'000));
    platform::Folder folder;
    ASSERT_EQ(folder.open(QFile::encodeName(dir.path())), 0);
    const imaging::PageCount whole = imaging::countPagesIn(folder, "large.tif", Check::Decode);
    ASSERT_TRUE(whole.ok()) << whole.failure()->toStdString();

    scrambleMiddle(0, 0)(path);
    const imaging::PageCount damaged = imaging::countPagesIn(folder, "large.tif", Check::Decode);
    ASSERT_FALSE(damaged.ok());
    EXPECT_TRUE(matches(*damaged.failure(), "page 1, strip 1: ZIPDecode: .+"))
        << damaged.failure()->toStdString();
}

// A colour JPEG page as scanners write it, YCbCr subsampled 2 x 2, in one strip of 73 MB decoded:
// libtiff gives its rows only as RGB, and the page decodes row by row like any other.
TEST(PageCheckLargeStripTest, ASubsampledJpegStripIsDecodedRowByRow) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr std::uint32_t kSide = 7'000;
    {
        TIFF* tiff = TIFFOpen(QFile::encodeName(dir.filePath(QStringLiteral("colour.tif"))), "w");
        ASSERT_NE(tiff, nullptr);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kSide);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kSide);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kSide);
        std::vector<unsigned char> row(std::size_t{kSide} * 3);
        for (std::uint32_t y = 0; y < kSide; ++y) {
            for (std::size_t x = 0; x < row.size(); ++x) row[x] = static_cast<unsigned char>(x + y);
            ASSERT_GE(TIFFWriteScanline(tiff, row.data(), y, 0), 0);
        }
        TIFFClose(tiff);
    }
    platform::Folder folder;
    ASSERT_EQ(folder.open(QFile::encodeName(dir.path())), 0);
    const imaging::PageCount count = imaging::countPagesIn(folder, "colour.tif", Check::Decode);
    EXPECT_TRUE(count.ok()) << count.failure()->toStdString();
}

// A page of three separate planes, each one strip too large to decode at once, damaged in its
// second plane: decoded row by row, plane after plane, the damage is named in that plane's strip.
TEST(PageCheckLargeStripTest, SeparatePlanesAreDecodedRowByRowEachInItsStrip) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("planes.tif"));
    TiffOptions options = pattern(COMPRESSION_ADOBE_DEFLATE, 7'000, 10'000);  // 70 MB a plane
    options.samplesPerPixel = 3;
    options.separatePlanes = true;
    testing_support::writeTiff(path, 1, options);
    scrambleMiddle(0, 1)(path);
    platform::Folder folder;
    ASSERT_EQ(folder.open(QFile::encodeName(dir.path())), 0);
    const imaging::PageCount damaged = imaging::countPagesIn(folder, "planes.tif", Check::Decode);
    ASSERT_FALSE(damaged.ok());
    EXPECT_TRUE(matches(*damaged.failure(), "page 1, strip 2: ZIPDecode: .+"))
        << damaged.failure()->toStdString();
}

// Under a limit of memory (ulimit -v) too low for a strip's whole buffer, the strip is decoded
// row by row instead: a good page is no error for want of memory.
TEST(PageCheckMemoryTest, AStripWithoutRoomForItsBufferIsDecodedRowByRow) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's runtime reserves terabytes of address space";
#endif
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 56 MB of grey pixels in one Deflate strip: within the 64 MiB the decode holds at once.
    testing_support::writeTiff(dir.filePath(QStringLiteral("a.tif")), 1,
                               pattern(COMPRESSION_ADOBE_DEFLATE, 8'000, 7'000));
    platform::Folder folder;
    ASSERT_EQ(folder.open(QFile::encodeName(dir.path())), 0);
    const pid_t child = fork();
    if (child == 0) {
        long long pages = 0;
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly)) _exit(2);
        pages = statm.readAll().split(' ').front().toLongLong();
        const rlim_t limit = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE)) + (24 << 20);
        const rlimit memory{limit, limit};
        if (setrlimit(RLIMIT_AS, &memory) != 0) _exit(2);
        const imaging::PageCount count = imaging::countPagesIn(folder, "a.tif", Check::Decode);
        if (!count.ok()) std::fprintf(stderr, "%s\n", qPrintable(*count.failure()));
        _exit(count.ok() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The most memory a strip's decode holds at once: a strip of 70 MB is decoded a row at a time.
TEST(PageCheckMemoryTest, TheDecodeStaysWithinItsBounds) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString large = dir.filePath(QStringLiteral("large.tif"));
    testing_support::writeTiff(large, 1, pattern(COMPRESSION_ADOBE_DEFLATE, 10'000, 7'000));
    platform::Folder folder;
    ASSERT_EQ(folder.open(QFile::encodeName(dir.path())), 0);
    // The peak of this process's resident memory, from here on.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        GTEST_SKIP() << "the peak of resident memory cannot be reset here";
    clear.close();
    const auto peakKiB = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) return -1ll;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').front().toLongLong();
        return -1ll;
    };
    const long long before = peakKiB();
    const imaging::PageCount whole = imaging::countPagesIn(folder, "large.tif", Check::Decode);
    ASSERT_TRUE(whole.ok()) << whole.failure()->toStdString();
    EXPECT_LT(peakKiB() - before, 32 * 1024) << "KiB more at the peak";
}

// A page of one strip of 32,768 x 32,768 grey pixels, 1 GiB, whose data is a hole of the file:
// a few KiB on disk, as a hostile file or a real large-format scan in one strip can be.
void writeOneStripPage(const QString& path, std::uint16_t compression) {
    constexpr std::uint32_t kSide = 32'768;
    constexpr std::uint32_t kStrip = kSide * kSide;
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    const Entry entries[] = {{256, 4, 1, kSide},       {257, 4, 1, kSide}, {258, 3, 1, 8},
                             {259, 3, 1, compression}, {262, 3, 1, 1},     {273, 4, 1, 0},
                             {277, 3, 1, 1},           {278, 4, 1, kSide}, {279, 4, 1, kStrip}};
    const auto count = static_cast<std::uint16_t>(std::size(entries));
    const std::uint32_t dataOffset = 8 + 2 + 12 * count + 4;
    QByteArray bytes("II*\0\x08\0\0\0", 8);
    bytes.append(reinterpret_cast<const char*>(&count), 2);
    for (Entry entry : entries) {
        if (entry.tag == 273) entry.value = dataOffset;
        bytes.append(reinterpret_cast<const char*>(&entry.tag), 2);
        bytes.append(reinterpret_cast<const char*>(&entry.type), 2);
        bytes.append(reinterpret_cast<const char*>(&entry.count), 4);
        bytes.append(reinterpret_cast<const char*>(&entry.value), 4);
    }
    bytes.append(4, '\0');
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.resize(qint64{dataOffset} + kStrip));
}

// The peak memory of a child that decodes name in folder, in MiB, and whether it was counted.
std::pair<long, bool> peakOfDecodeInChild(const platform::Folder& folder, const QByteArray& name) {
    const pid_t child = fork();
    if (child == 0) {
        const imaging::PageCount count = imaging::countPagesIn(folder, name, Check::Decode);
        _exit(count.ok() && count.pages() == 1 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return {usage.ru_maxrss / 1024, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// Memory stays bounded whatever a strip claims: an uncompressed 1 GiB strip is read a part at a
// time, and a compressed strip that libtiff would read whole is reported, not read.
TEST(PageCheckLargeStripTest, MemoryStaysBoundedWhateverTheStripClaims) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeOneStripPage(dir.filePath(QStringLiteral("plain.tif")), COMPRESSION_NONE);
    writeOneStripPage(dir.filePath(QStringLiteral("packed.tif")), COMPRESSION_PACKBITS);
    platform::Folder folder;
    ASSERT_EQ(folder.open(QFile::encodeName(dir.path())), 0);

    const auto [peakMiB, counted] = peakOfDecodeInChild(folder, "plain.tif");
    EXPECT_TRUE(counted);
    EXPECT_LT(peakMiB, 160) << "a decode of a 1 GiB strip held " << peakMiB << " MiB";

    const imaging::PageCount packed = imaging::countPagesIn(folder, "packed.tif", Check::Decode);
    ASSERT_FALSE(packed.ok());
    EXPECT_EQ(*packed.failure(),
              QStringLiteral("page 1, strip 1: its 1,073,741,824 bytes of compressed data are "
                             "more than this check reads at once (268,435,456 bytes)"));
}

// A page of more pixels than the limit is reported as too large, not decoded; the count and the
// other checks are not limited.
TEST(PageCheckLargeStripTest, PageBeyondThePixelLimitIsNotDecoded) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    testing_support::writeTiff(dir.filePath(QStringLiteral("a.tif")), 2,
                               pattern(COMPRESSION_LZW, 100, 50));
    platform::Folder folder;
    ASSERT_EQ(folder.open(QFile::encodeName(dir.path())), 0);
    const QByteArray name = "a.tif";
    EXPECT_TRUE(imaging::countPagesIn(folder, name, Check::Decode, {5'000}).ok());
    const imaging::PageCount limited = imaging::countPagesIn(folder, name, Check::Decode, {4'999});
    ASSERT_FALSE(limited.ok());
    EXPECT_EQ(*limited.failure(),
              QStringLiteral("page 1: too large to decode (100 x 50 pixels, beyond the limit of "
                             "4,999)"));
    EXPECT_TRUE(imaging::countPagesIn(folder, name, Check::Extents, {4'999}).ok());
}

}  // namespace
