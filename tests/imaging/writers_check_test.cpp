// Files that other programs write, made at run time with each program that is installed: every
// one must pass both checks of its image data with the right page count, as it passes
// tiffinfo -D. A program that is missing skips its cases, saying so.
#include <cmath>
#include <map>
#include <ostream>
#include <string>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <tiffio.h>

#include <gtest/gtest.h>

#include "imaging/page_class.h"
#include "imaging/page_count.h"
#include "imaging/page_extents.h"
#include "support/missing_tool.h"
#include "support/qstring_printer.h"
#include "support/tiff_writer.h"
#include "system/folder.h"

namespace {

using imaging::Check;

// Exits with 77 (a skip) where Pillow is missing. Arguments: output, compression, inputs.
constexpr const char* kPillowScript = R"(
import sys
try:
    from PIL import Image
except ImportError:
    sys.exit(77)
out, compression = sys.argv[1], sys.argv[2]
images = [Image.open(path) for path in sys.argv[3:]]
if compression == "group4":
    images = [image.convert("1") for image in images]
options = {} if compression == "raw" else {"compression": compression}
images[0].save(out, save_all=True, append_images=images[1:], **options)
)";

// Three RGB pages; exits with 77 where tifffile is missing. Arguments: output, compression
// ("none" for none), "tiles" or "strips".
constexpr const char* kTifffileScript = R"(
import sys
try:
    import numpy, tifffile
except ImportError:
    sys.exit(77)
out, compression, layout = sys.argv[1:4]
y, x = numpy.mgrid[0:120, 0:160]
pages = numpy.stack([numpy.stack([(x * 7 + y * 3 + p * 40 + s * 50) % 256 for s in range(3)], -1)
                     for p in range(3)]).astype("uint8")
options = {"tile": (64, 64)} if layout == "tiles" else {}
if compression != "none":
    options["compression"] = compression
tifffile.imwrite(out, pages, photometric="rgb", **options)
)";

// Each showpage ends a page, hence the 2 pages that the Ghostscript cases expect. The text starts
// right after the opening parenthesis so that %!PS is the very first thing in the file.
constexpr const char* kPostScript = R"(%!PS
/Helvetica findfont 24 scalefont setfont
72 720 moveto (Invoice 1 of the batch, page one) show
72 690 moveto (Totals and the terms of payment) show showpage
72 720 moveto (Invoice 1 of the batch, page two) show showpage
)";

// One program run and the page count its output must have. Besides the placeholders listed below,
// @rgb1 is the first of the three RGB pages alone and @tall is one PPM image as high as three
// pages.
struct WriterCase {
    const char* name;
    const char* program;  // "python3" runs the argument after it as a script
    // The arguments; @out is the file written, @rgb the three RGB pages as PPM files, @ps a
    // PostScript file of two pages, @tiff and @bilevel TIFF files of three uncompressed pages,
    // RGB and bilevel.
    std::vector<const char*> arguments;
    // Counts full pages only: reduced-resolution copies in the same file are left out.
    int pages;
};

// Each row becomes a test of its own, so the rows vary one thing at a time: compression, strips or
// tiles, interleaved or separate planes, predictor. The count follows from the input: @rgb, @tiff
// and @bilevel give 3 pages, @ps gives 2 and @rgb1 gives 1. @tall is 360 rows high, so a page
// height of 120 cuts it into 360 / 120 = 3 pages.
const WriterCase kWriterCases[] = {
    {"ImageMagickNone", "convert", {"@rgb", "-compress", "None", "@out"}, 3},
    {"ImageMagickLzw", "convert", {"@rgb", "-compress", "LZW", "@out"}, 3},
    {"ImageMagickZip", "convert", {"@rgb", "-compress", "Zip", "@out"}, 3},
    {"ImageMagickJpeg", "convert", {"@rgb", "-compress", "JPEG", "@out"}, 3},
    {"ImageMagickPackBits", "convert", {"@rgb", "-compress", "RLE", "@out"}, 3},
    {"ImageMagickLzma", "convert", {"@rgb", "-compress", "LZMA", "@out"}, 3},
    {"ImageMagickGroup4", "convert", {"@rgb", "-monochrome", "-compress", "Group4", "@out"}, 3},
    {"ImageMagickGroup3", "convert", {"@rgb", "-monochrome", "-compress", "Fax", "@out"}, 3},
    {"ImageMagickSeparatePlanes",
     "convert",
     {"@rgb", "-interlace", "plane", "-compress", "Zip", "@out"},
     3},
    {"ImageMagickTiles",
     "convert",
     {"@rgb", "-compress", "Zip", "-define", "tiff:tile-geometry=64x64", "@out"},
     3},
    {"GraphicsMagickLzw", "gm", {"convert", "@rgb", "-compress", "LZW", "@out"}, 3},
    {"GraphicsMagickZip", "gm", {"convert", "@rgb", "-compress", "Zip", "@out"}, 3},
    {"GraphicsMagickJpeg", "gm", {"convert", "@rgb", "-compress", "JPEG", "@out"}, 3},
    {"GraphicsMagickGroup4",
     "gm",
     {"convert", "@rgb", "-monochrome", "-compress", "Group4", "@out"},
     3},
    {"TiffcpLzw", "tiffcp", {"-c", "lzw", "@tiff", "@out"}, 3},
    {"TiffcpZip", "tiffcp", {"-c", "zip", "@tiff", "@out"}, 3},
    {"TiffcpJpeg", "tiffcp", {"-c", "jpeg", "@tiff", "@out"}, 3},
    {"TiffcpPackBits", "tiffcp", {"-c", "packbits", "@tiff", "@out"}, 3},
    {"TiffcpLzma", "tiffcp", {"-c", "lzma", "@tiff", "@out"}, 3},
    {"TiffcpZstd", "tiffcp", {"-c", "zstd", "@tiff", "@out"}, 3},
    {"TiffcpWebp", "tiffcp", {"-c", "webp", "@tiff", "@out"}, 3},
    {"TiffcpGroup4", "tiffcp", {"-c", "g4", "@bilevel", "@out"}, 3},
    {"TiffcpGroup3", "tiffcp", {"-c", "g3:2d", "@bilevel", "@out"}, 3},
    {"TiffcpTiles", "tiffcp", {"-t", "-w", "64", "-l", "64", "-c", "zip", "@tiff", "@out"}, 3},
    {"TiffcpJpegTiles", "tiffcp", {"-t", "-c", "jpeg", "@tiff", "@out"}, 3},
    {"TiffcpSeparatePlanes", "tiffcp", {"-p", "separate", "-c", "lzw", "@tiff", "@out"}, 3},
    {"TiffcpSeparatePlaneTiles",
     "tiffcp",
     {"-p", "separate", "-t", "-w", "32", "-l", "32", "@tiff", "@out"},
     3},
    {"PillowRaw", "python3", {kPillowScript, "@out", "raw", "@rgb"}, 3},
    {"PillowLzw", "python3", {kPillowScript, "@out", "tiff_lzw", "@rgb"}, 3},
    {"PillowDeflate", "python3", {kPillowScript, "@out", "tiff_adobe_deflate", "@rgb"}, 3},
    {"PillowPackBits", "python3", {kPillowScript, "@out", "packbits", "@rgb"}, 3},
    {"PillowJpeg", "python3", {kPillowScript, "@out", "jpeg", "@rgb"}, 3},
    {"PillowGroup4", "python3", {kPillowScript, "@out", "group4", "@rgb"}, 3},
    {"TifffileNone", "python3", {kTifffileScript, "@out", "none", "strips"}, 3},
    {"TifffileZlib", "python3", {kTifffileScript, "@out", "zlib", "strips"}, 3},
    {"TifffileLzma", "python3", {kTifffileScript, "@out", "lzma", "strips"}, 3},
    {"TifffileTiles", "python3", {kTifffileScript, "@out", "zlib", "tiles"}, 3},
    {"VipsLzwPages",
     "vips",
     {"tiffsave", "@tall", "@out", "--compression", "lzw", "--page-height", "120"},
     3},
    {"VipsJpegPyramid",
     "vips",
     {"tiffsave", "@rgb1", "@out", "--compression", "jpeg", "--tile", "--tile-width", "64",
      "--tile-height", "64", "--pyramid"},
     1},  // its two smaller levels are reduced-resolution copies, not pages
    {"VipsDeflatePredictor",
     "vips",
     {"tiffsave", "@rgb1", "@out", "--compression", "deflate", "--predictor", "horizontal"},
     1},
    {"VipsZstd", "vips", {"tiffsave", "@rgb1", "@out", "--compression", "zstd"}, 1},
    {"VipsWebp", "vips", {"tiffsave", "@rgb1", "@out", "--compression", "webp"}, 1},
    {"GhostscriptGroup4",
     "gs",
     {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffg4", "-r150", "-sOutputFile=@out",
      "@ps"},
     2},
    {"GhostscriptGroup3",
     "gs",
     {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffg3", "-r100", "-sOutputFile=@out",
      "@ps"},
     2},
    {"GhostscriptLzw",
     "gs",
     {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tifflzw", "-r100", "-sOutputFile=@out",
      "@ps"},
     2},
    {"GhostscriptPackBits",
     "gs",
     {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffpack", "-r100", "-sOutputFile=@out",
      "@ps"},
     2},
    {"GhostscriptRgb",
     "gs",
     {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiff24nc", "-r50", "-sOutputFile=@out",
      "@ps"},
     2},
};

// An RGB page in the PPM format that every program here reads: strokes like those of text.
QByteArray ppmPage(int width, int height, int page) {
    // The header is plain text and the samples follow it as raw bytes, three to a pixel with a
    // maximum of 255. A page of 160 x 120 thus has 57,600 bytes after its header.
    QByteArray bytes = QStringLiteral("P6\n%1 %2\n255\n").arg(width).arg(height).toLatin1();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Strokes are 12 pixels wide and repeat every 42, in bands of 6 rows with 3 blank rows
            // between them. On page 0 the top band has ink at x 0 to 11 and again from 42. Each
            // later page moves the pattern 6 pixels to the left, so no two of the pages used here
            // are alike.
            const bool ink = (x / 6 + y / 9 + page) % 7 < 2 && y % 9 < 6;
            for (int s = 0; s < 3; ++s) {
                // Ink stays within 0 to 95 and paper within 230 to 249, so every value fits a byte
                // and the two remain far apart when a page is made bilevel. For example, ink at x
                // = 10, s = 1 on page 0 is 30 + 40 = 70, and paper at y = 0, s = 2 on page 1 is
                // 230 + 15 = 245.
                bytes.append(static_cast<char>(ink ? (x * 3 + s * 40 + page * 20) % 96
                                                   : 230 + (y + s * 7 + page) % 20));
            }
        }
    }
    return bytes;
}

// The program to run: Python from the system's own installation first, where its packages are.
QString findProgram(const char* program) {
    const QString name = QString::fromLatin1(program);
    if (name == QStringLiteral("python3")) {
        // With a list of folders given, only those are searched. Without a Python there, the
        // search falls through to the usual one over PATH below.
        const QString system = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/bin")});
        if (!system.isEmpty()) return system;
    }
    return QStandardPaths::findExecutable(name);
}

// The verdict of libtiff's own tool: what it reports as an error, empty if nothing. Its refusal
// to read YCbCr tiles of JPEG pages that are subsampled ("Cannot display data: th * rowsize >
// tilesize") is no verdict: it decodes nothing of them.
QString tiffinfoErrors(const QString& tiffinfo, const QString& path) {
    // The -D option makes tiffinfo decode the image data, and libtiff writes its complaints to
    // standard error. Standard output, which describes the directories, is therefore not looked
    // at.
    QProcess process;
    process.start(tiffinfo, {QStringLiteral("-D"), path});
    process.waitForFinished(60'000);
    QString errors;
    const QString output = QString::fromLocal8Bit(process.readAllStandardError());
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Warnings do not count as errors: the word is accepted anywhere in the line because the
        // name of the file or module may come before it. The refusal is recognised only at the
        // start of a line.
        if (line.contains(QStringLiteral("Warning")) ||
            line.startsWith(QStringLiteral("Cannot display data"))) {
            continue;
        }
        // The lines are kept whole, so a failed comparison with the empty string shows what the
        // tool said.
        errors += line + QLatin1Char('\n');
    }
    return errors;
}

// GoogleTest calls this to show the parameter in its output. Without it the struct would be
// printed as raw bytes.
void PrintTo(const WriterCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds every kind of input a row can name, in a folder that belongs to one case. The output goes
// to the same folder as out.tif, so cases cannot see each other's files.
class WritersTest : public ::testing::TestWithParam<WriterCase> {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no program is started
        // without a folder to write to.
        ASSERT_TRUE(dir_.isValid());
        // The pages are numbered from 0 for the pattern but from 1 in the file names. They are
        // appended in page order, which is the order in which programs receive them.
        for (int page = 0; page < 3; ++page) {
            const QString path = dir_.filePath(QStringLiteral("rgb%1.ppm").arg(page + 1));
            testing_support::writeBytes(path, ppmPage(160, 120, page));
            rgb_ << path;
        }
        // Three times the height of a normal page, for the writer that splits one tall image into
        // pages.
        testing_support::writeBytes(dir_.filePath(QStringLiteral("tall.ppm")),
                                    ppmPage(160, 360, 0));
        testing_support::writeBytes(dir_.filePath(QStringLiteral("pages.ps")), kPostScript);
        testing_support::TiffOptions options;
        options.width = 160;
        options.height = 120;
        // 120 rows in strips of 16 make 7 full strips and an eighth of 8 rows, so a short last
        // strip is part of the input.
        options.rowsPerStrip = 16;
        options.samplesPerPixel = 3;
        options.patterned = true;
        testing_support::writeTiff(dir_.filePath(QStringLiteral("rgb.tif")), 3, options);
        // The height, strip size and pattern set above are kept for the bilevel file. At one bit
        // per pixel a row of 400 pixels takes 50 bytes.
        options.samplesPerPixel = 1;
        options.bitsPerSample = 1;
        options.width = 400;
        testing_support::writeTiff(dir_.filePath(QStringLiteral("bilevel.tif")), 3, options);
    }

    // Turns a row's arguments into the real command line, replacing placeholders by paths in this
    // case's folder. It needs the files and the list that SetUp made.
    QStringList arguments(const WriterCase& c) const {
        QStringList result;
        for (const char* argument : c.arguments) {
            QString text = QString::fromUtf8(argument);
            // This placeholder stands for three separate arguments, which a replacement inside the
            // text could not produce. The comparison is with the whole argument, so @rgb1 is not
            // caught here.
            if (text == QStringLiteral("@rgb")) {
                result << rgb_;
                continue;
            }
            // Replaced inside the text because a placeholder can be part of an argument, as in
            // -sOutputFile=@out.
            text.replace(QStringLiteral("@out"), dir_.filePath(QStringLiteral("out.tif")));
            text.replace(QStringLiteral("@rgb1"), rgb_.first());
            text.replace(QStringLiteral("@tall"), dir_.filePath(QStringLiteral("tall.ppm")));
            text.replace(QStringLiteral("@ps"), dir_.filePath(QStringLiteral("pages.ps")));
            text.replace(QStringLiteral("@tiff"), dir_.filePath(QStringLiteral("rgb.tif")));
            text.replace(QStringLiteral("@bilevel"), dir_.filePath(QStringLiteral("bilevel.tif")));
            result << text;
        }
        // Python takes the argument after -c as its program and hands it the rest from sys.argv[1]
        // on, where the scripts expect the output path. The option must therefore come before the
        // script, which is the first argument of those rows.
        if (QString::fromLatin1(c.program) == QStringLiteral("python3")) result.prepend("-c");
        return result;
    }

    // Holds the inputs and the output, and is removed together with the fixture.
    QTemporaryDir dir_;
    // Paths of the three RGB pages in page order.
    QStringList rgb_;
};

// Runs the writer, then puts its file through the project's own checks and last through tiffinfo.
// A failure in the first part means that the program did not produce a file to judge.
TEST_P(WritersTest, PassBothChecksAsTheyPassTiffinfo) {
    const WriterCase& c = GetParam();
    const QString program = findProgram(c.program);
    if (program.isEmpty()) SKIP_WITHOUT_TOOL(c.program << " is not installed");
    QProcess process;
    process.start(program, arguments(c));
    // False if the program could not be started as well as if it ran for more than a minute.
    ASSERT_TRUE(process.waitForFinished(60'000)) << c.program << " did not finish";
    // Must come before the exit code is compared with 0: the scripts use 77 to say that their
    // module is missing, which is no failure of the writer.
    if (process.exitCode() == 77) SKIP_WITHOUT_TOOL("the Python module is not installed");
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    platform::Folder folder;
    ASSERT_EQ(folder.open(QFile::encodeName(dir_.path())), 0);
    // Counting alone comes first, so a wrong page count shows up before the image data is
    // involved. The result must also name the check that was asked for: a file counted correctly
    // but checked in another way fails here.
    for (const Check check : {Check::Count, Check::Extents, Check::Decode}) {
        const imaging::PageCount count = imaging::countPagesIn(folder, "out.tif", check);
        // Stops the test at the first failure, since a result that is not ok has no page count
        // worth comparing.
        ASSERT_TRUE(count.ok()) << count.failure()->toStdString();
        EXPECT_EQ(count.pages(), c.pages);
        EXPECT_EQ(count.checked(), check);
    }
    // Looked up only now, so that a machine without tiffinfo still runs all the checks above.
    const QString tiffinfo = QStandardPaths::findExecutable(QStringLiteral("tiffinfo"));
    if (tiffinfo.isEmpty()) SKIP_WITHOUT_TOOL("tiffinfo (libtiff-tools) is not installed");
    EXPECT_EQ(tiffinfoErrors(tiffinfo, dir_.filePath(QStringLiteral("out.tif"))), QString());
}

// The function makes the row's name the last part of the test's name. Names must therefore be
// unique and consist of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Programs, WritersTest, ::testing::ValuesIn(kWriterCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A file that a writer of directories first leaves cut short: counted whole, and its last strip
// found reaching past the end.
TEST(CutWriterTest, PillowFileCutInItsLastStripFailsBothChecks) {
    const QString python = findProgram("python3");
    if (python.isEmpty()) SKIP_WITHOUT_TOOL("python3 is not installed");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList pages;
    // An uncompressed page of 60 x 40 has 7,200 bytes. Three of them take 21,600 and four take
    // 28,800, so a cut at 25,000 bytes lands in the data of the fourth.
    for (int page = 0; page < 4; ++page) {
        pages << dir.filePath(QStringLiteral("p%1.ppm").arg(page));
        testing_support::writeBytes(pages.last(), ppmPage(60, 40, page));
    }
    const QString path = dir.filePath(QStringLiteral("cut.tif"));
    QProcess process;
    // "raw" makes the script pass no compression option, which keeps the size of the file
    // predictable. The output path and the compression must come before the input pages, as the
    // script reads them by position.
    process.start(python, QStringList{QStringLiteral("-c"), QString::fromUtf8(kPillowScript), path,
                                      QStringLiteral("raw")} +
                              pages);
    ASSERT_TRUE(process.waitForFinished(60'000));
    if (process.exitCode() == 77) SKIP_WITHOUT_TOOL("Pillow is not installed");
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Directories are numbered from 0 here, so 3 is the fourth page, and its first strip is taken.
    const testing_support::Strile last = testing_support::striles(path, 3).at(0);
    // These two make sure that the cut falls inside that strip. If the writer laid out its file
    // differently, the test would stop here and not report a misleading result below.
    ASSERT_GT(last.offset + last.byteCount, 25'000u);
    ASSERT_LT(last.offset, 25'000u);
    testing_support::truncateFile(path, 25'000);

    platform::Folder folder;
    ASSERT_EQ(folder.open(QFile::encodeName(dir.path())), 0);
    // Counting alone does not look at where the strips end, so the shortened file still has its 4
    // pages.
    EXPECT_EQ(imaging::countPagesIn(folder, "cut.tif", Check::Count).pages(), 4);
    // Both checks must report the same thing. The message counts pages and strips from 1, so index
    // 3 and strip 0 above appear as page 4, strip 1. The end it names comes from the strip as it
    // was read before the cut.
    for (const Check check : {Check::Extents, Check::Decode}) {
        const imaging::PageCount count = imaging::countPagesIn(folder, "cut.tif", check);
        ASSERT_FALSE(count.ok());
        EXPECT_EQ(*count.failure(),
                  QStringLiteral("page 4, strip 1: ends at %1, beyond the file's 25,000 bytes")
                      .arg(imaging::withThousands(last.offset + last.byteCount)));
    }
}

// Files of real writers, made with the shell command of each case in a folder of their own:
// what each image is must be what libtiff's tiffdump prints of its directory, and its kind and
// paper class those expected. A program that is missing skips its case, saying so.
struct FactsCase {
    const char* name;
    // A bare name is searched for, while an absolute path must exist as given. The rows that run
    // Python use the path, because their command names /usr/bin/python3 too.
    std::vector<const char*> programs;  // each must be installed
    const char* command;                // run by sh in the folder; it writes out.tif
    int pages;
    // "kind paper colour" of each image, in the chain's order, joined with "; ".
    const char* images;
};

constexpr const char* kA4Group4 =
    "convert -size 2480x3508 xc:white -density 300 -units PixelsPerInch -monochrome "
    "-compress Group4";
// Ends after the quoted script, so a row can add one more argument: a Python dictionary in text
// form, which the script evaluates and passes to save() as options. An empty one, {}, writes the
// page without a resolution.
constexpr const char* kPillowPage = R"sh(/usr/bin/python3 -c "
from PIL import Image
import sys
Image.new('L', (2480, 3508), 255).save('out.tif', compression='tiff_lzw', **eval(sys.argv[1]))")sh";

// Paper follows from pixels and resolution. 2480 x 3508 at 300 per inch is 210 x 297 mm, or A4;
// 1700 x 2200 at 200 is 8.5 x 11 inches, or Letter; 3508 x 4961 at 300 is 297 x 420 mm, or A3. At
// 118.11 per centimetre, 2480 pixels are again 210 mm. Halving the A4 page of the pyramid once, at
// an unchanged 150 per inch, gives 105 x 148 mm, hence its "reduced A6". Without a resolution the
// paper is unknown.
const FactsCase kFactsCases[] = {
    {"ImageMagickA4",
     {"convert"},
     "convert -size 2480x3508 xc:white -density 300 -units "
     "PixelsPerInch -monochrome -compress Group4 out.tif",
     1,
     "page A4 bilevel"},
    {"ImageMagickLetter",
     {"convert"},
     "convert -size 1700x2200 xc:white -density 200 -units "
     "PixelsPerInch -type Grayscale -depth 8 -compress LZW out.tif",
     1,
     "page Letter grey"},
    {"ImageMagickA3Jpeg",
     {"convert"},
     "convert -size 3508x4961 xc:#c83010 -density 300 -units "
     "PixelsPerInch -compress JPEG out.tif",
     1,
     "page A3 rgb"},
    {"GraphicsMagickA4",
     {"gm"},
     "gm convert -size 2480x3508 xc:white -density 300x300 -units "
     "PixelsPerInch -monochrome -compress Group4 out.tif",
     1,
     "page A4 bilevel"},
    {"GraphicsMagickLetter",
     {"gm"},
     "gm convert -size 1700x2200 gradient:white-black -density 200x200 "
     "-units PixelsPerInch -colorspace Gray -depth 8 -compress LZW out.tif",
     1,
     "page Letter grey"},
    {"GraphicsMagickA3Jpeg",
     {"gm"},
     "gm convert -size 3508x4961 xc:#c83010 -density 300x300 "
     "-units PixelsPerInch -compress JPEG out.tif",
     1,
     "page A3 rgb"},
    // The issue's page with a thumbnail: tiffcp joins them, tiffset marks the second reduced.
    {"TiffcpPageAndThumbnail",
     {"convert", "tiffcp", "tiffset"},
     "convert -size 2480x3508 xc:white -density 300 -units PixelsPerInch -monochrome -compress "
     "Group4 page.tif && convert -size 124x175 xc:white -depth 8 thumb.tif && "
     "tiffcp page.tif thumb.tif out.tif && tiffset -d 1 -s 254 1 out.tif",
     1,
     "page A4 bilevel; reduced unknown grey"},
    {"PillowWithResolution",
     {"/usr/bin/python3"},
     "%PILLOW% \"{'dpi': (300, 300)}\"",
     1,
     "page A4 grey"},
    {"PillowWithoutResolution", {"/usr/bin/python3"}, "%PILLOW% \"{}\"", 1, "page unknown grey"},
    {"TifffileCentimetres",
     {"/usr/bin/python3"},
     R"sh(/usr/bin/python3 -c "
import numpy, tifffile
tifffile.imwrite('out.tif', numpy.zeros((3508, 2480), 'uint8'), resolution=(118.11, 118.11),
                 resolutionunit='CENTIMETER', compression='zlib')")sh",
     1,
     "page A4 grey"},
    // Every level keeps the page's resolution, so a level's millimetres are not the page's.
    {"VipsPyramid",
     {"convert", "vips"},
     "convert -size 1240x1754 xc:white -density 150 -units "
     "PixelsPerInch -type Grayscale -depth 8 page.tif && vips tiffsave page.tif out.tif "
     "--pyramid --tile --compression jpeg",
     1,
     "page A4 grey; reduced A6 grey; reduced other grey; reduced other grey; reduced other grey"},
    {"GhostscriptFaxLetter",
     {"gs"},
     "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r204x196 "
     "-sPAPERSIZE=letter -sOutputFile=out.tif -c showpage showpage",
     2,
     "page Letter bilevel; page Letter bilevel"},
    // A fax line is 1728 pixels (215 mm at 204 per inch) on A4 too: 5 mm wider than A4, beyond
    // its tolerance.
    {"GhostscriptFaxA4",
     {"gs"},
     "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r204x196 "
     "-sPAPERSIZE=a4 -sOutputFile=out.tif -c showpage",
     1,
     "page other bilevel"},
    {"SaneTestScannerGrey",
     {"scanimage"},
     "scanimage -d test --format=tiff > out.tif",
     1,
     "page other grey"},
    {"SaneTestScannerColour",
     {"scanimage"},
     "scanimage -d test --format=tiff --mode Color --resolution 100 > out.tif",
     1,
     "page other rgb"},
};

// Has to stay in the namespace of FactsCase, since it is found through the type of its argument.
void PrintTo(const FactsCase& c, std::ostream* os) {
    *os << c.name;
}

// The fields of each directory as tiffdump prints them: the values after the tag's number.
std::vector<std::map<int, QString>> tiffdumpFields(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("tiffdump"), {path});
    process.waitForFinished(60'000);
    std::vector<std::map<int, QString>> directories;
    // Matches a line such as "ImageWidth (256) SHORT (3) 1<2480>" and captures 256 and 2480. The
    // number after the type's name and the count before the bracket are matched but not kept.
    static const QRegularExpression field(QStringLiteral(R"(\((\d+)\) \S+ \(\d+\) \d+<([^>]*)>)"));
    for (const QString& line : QString::fromLatin1(process.readAllStandardOutput()).split('\n')) {
        // A heading opens a new map, and the field lines after it belong to that map until the
        // next heading.
        if (line.startsWith(QStringLiteral("Directory "))) directories.emplace_back();
        const auto match = field.match(line);
        // Fields before the first heading have no directory to go to, and back() on an empty
        // vector would be undefined, so they are passed over.
        if (match.hasMatch() && !directories.empty())
            directories.back()[match.captured(1).toInt()] = match.captured(2);
    }
    return directories;
}

// Has no SetUp, because each command makes its own input in a folder that the test body creates.
class FactsTest : public ::testing::TestWithParam<FactsCase> {};

// Compares one file from two sides: with the description expected in the table, and field by field
// with what an independent tool prints.
TEST_P(FactsTest, EachImageIsWhatTiffdumpShows) {
    const FactsCase& c = GetParam();
    for (const char* program : c.programs) {
        // The second test is for absolute paths, for which being there is enough.
        if (findProgram(program).isEmpty() && !QFile::exists(QString::fromLatin1(program)))
            GTEST_SKIP() << program << " is not installed";
    }
    // Asked before the command runs, since without tiffdump half of the comparison could not be
    // made.
    if (QStandardPaths::findExecutable(QStringLiteral("tiffdump")).isEmpty())
        GTEST_SKIP() << "tiffdump (libtiff-tools) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess process;
    // The commands name their files without a folder, so out.tif and the steps leading to it end
    // up in the temporary one.
    process.setWorkingDirectory(dir.path());
    QString command = QString::fromUtf8(c.command);
    // Must happen before the shell sees the command. What follows the placeholder in the row then
    // becomes the argument of the script.
    command.replace(QStringLiteral("%PILLOW%"), QString::fromUtf8(kPillowPage));
    // A shell is needed for the && chains and for the redirection of the scanner's output. In such
    // a chain a failed step ends it, and its exit code is the one tested below.
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    ASSERT_TRUE(process.waitForFinished(120'000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    platform::Folder folder;
    ASSERT_EQ(folder.open(QFile::encodeName(dir.path())), 0);
    // Asks for the facts of every image, not only for the number of pages. The plain count is
    // enough as the check, because the test is about directories and not about image data.
    const imaging::PageCount count =
        imaging::countPagesIn(folder, "out.tif", Check::Count, {}, {}, imaging::Detail::Images);
    ASSERT_TRUE(count.ok()) << count.failure()->toStdString();
    // Reduced images are not pages: the file with a thumbnail has two images but counts as 1.
    EXPECT_EQ(count.pages(), c.pages);
    QStringList described;
    for (const imaging::ImageFacts& image : count.images()) {
        // Indexed by the value of the kind, so the words must stand in the order of the
        // enumeration's values.
        const char* kinds[] = {"page", "reduced", "mask"};
        described << QStringLiteral("%1 %2 %3")
                         .arg(QLatin1String(kinds[static_cast<int>(image.kind)]),
                              QLatin1String(imaging::paperOf(image)),
                              QLatin1String(imaging::colourOf(image)));
    }
    EXPECT_EQ(described.join(QStringLiteral("; ")), QString::fromUtf8(c.images));
    // Every image is either a page or one of the others. For the pyramid that is 1 page and 4
    // others, 5 images in all.
    EXPECT_EQ(count.otherImages() + count.pages(), static_cast<int>(count.images().size()));

    const auto dumped = tiffdumpFields(dir.filePath(QStringLiteral("out.tif")));
    // Fatal, because the loop below uses one index for both lists.
    ASSERT_EQ(dumped.size(), count.images().size());
    for (std::size_t i = 0; i < dumped.size(); ++i) {
        const imaging::ImageFacts& image = count.images()[i];
        const auto& fields = dumped[i];
        // A field tiffdump does not show has the format's default, or is unknown.
        const auto value = [&](int tag, const char* otherwise) {
            // Only the first word of a field is compared. The bits of an RGB image are printed
            // once per sample, as "8 8 8", and are held against the single number 8.
            const auto at = fields.find(tag);
            return at == fields.end() ? QString::fromLatin1(otherwise)
                                      : at->second.section(QLatin1Char(' '), 0, 0);
        };
        const auto shown = [](const auto& number) {
            // An absent number becomes the same word that value() is given for a missing field, so
            // a field absent on both sides compares equal.
            return number ? QString::number(*number) : QStringLiteral("unknown");
        };
        SCOPED_TRACE("image " + std::to_string(i + 1));
        // The second argument is what a reader must assume when the tag is absent. TIFF defines
        // defaults for bits per sample (1), compression (1, none), samples per pixel (1) and
        // resolution unit (2, inch), but none for width, length or photometric interpretation,
        // which stay unknown.
        EXPECT_EQ(shown(image.width), value(256, "unknown"));
        EXPECT_EQ(shown(image.length), value(257, "unknown"));
        EXPECT_EQ(shown(image.bits), value(258, "1"));
        EXPECT_EQ(shown(image.compression), value(259, "1"));
        EXPECT_EQ(shown(image.photometric), value(262, "unknown"));
        EXPECT_EQ(shown(image.samples), value(277, "1"));
        EXPECT_EQ(shown(image.unit), value(296, "2"));
        // Compared apart from the other fields because they are fractions, with NaN in place of an
        // absent value.
        const double resolutions[] = {image.xResolution, image.yResolution};
        for (int axis = 0; axis < 2; ++axis) {
            // Tag 282 is the horizontal resolution and 283 the vertical one, so the axis is added
            // to the number.
            const QString dumpedResolution = value(282 + axis, "");
            if (dumpedResolution.isEmpty()) {
                // NaN is unequal even to itself, so it needs a test of its own.
                EXPECT_TRUE(std::isnan(resolutions[axis]));
            } else {
                // The printed value is rounded, so the tolerance is relative: 0.03 at 300 per
                // inch, about 0.012 at 118.11 per centimetre.
                EXPECT_NEAR(resolutions[axis], dumpedResolution.toDouble(),
                            1e-4 * dumpedResolution.toDouble());
            }
        }
    }
}

// A single case can be picked by its row's name with a test filter, for example one ending in
// VipsPyramid.
INSTANTIATE_TEST_SUITE_P(Writers, FactsTest, ::testing::ValuesIn(kFactsCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
