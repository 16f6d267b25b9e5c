// Which images of a file are its pages, and what each image is, on files the tests write and
// then edit: thumbnails, masks and old-style reduced images are other images, a file of marked
// images only has its first as its page, and a field that is missing, zero, not a number or out
// of range leaves what it gives unknown, never a failure of the count.
#include <functional>
#include <limits>
#include <ostream>
#include <string>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "imaging/page_class.h"
#include "imaging/page_count.h"
#include "support/qstring_printer.h"
#include "support/tiff_writer.h"
#include "system/folder.h"

namespace {

using imaging::ImageFacts;
using testing_support::TiffOptions;

constexpr std::uint16_t kNewSubfileType = 254;
constexpr std::uint16_t kSubfileType = 255;
constexpr std::uint16_t kPhotometric = 262;
constexpr std::uint16_t kSamples = 277;
constexpr std::uint16_t kXResolution = 282;
constexpr std::uint16_t kUnit = 296;
constexpr std::uint16_t kSubIfds = 330;

// Expectations hold for the file after edit has run. Each image counts once, so countedPages and
// otherImages add up to the number of entries in images: a page and its thumbnail give 1 and 1.
struct KindCase {
    const char* name;
    int pages;  // written
    TiffOptions options;
    std::function<void(const QString& path)> edit;
    int countedPages;
    int otherImages;
    // "kind paper colour unit" of each image, joined with "; ".
    const char* images;
};

TiffOptions a4(bool thumbnails = false, int subIfdsPerPage = 0) {
    // A4 at 100 per inch: 827 x 1169 pixels.
    TiffOptions options;
    options.thumbnails = thumbnails;
    options.subIfdsPerPage = subIfdsPerPage;
    options.resolution = 100;
    options.width = 827;
    options.height = 1169;
    return options;
}

const KindCase kKindCases[] = {
    {"PagesOnly", 2, a4(), {}, 2, 0, "page A4 grey inch; page A4 grey inch"},
    {"EachPageWithItsThumbnail",
     2,
     a4(true),
     {},
     2,
     2,
     "page A4 grey inch; reduced A6 grey inch; page A4 grey inch; reduced A6 grey inch"},
    // The images in SubIFDs are other images, never in the chain: no pages and no images listed.
    {"SubIfdsAreOtherImages", 2, a4(false, 3), {}, 2, 6, "page A4 grey inch; page A4 grey inch"},
    {"SubIfdOffsetHeldInTheEntry", 1, a4(false, 1), {}, 1, 1, "page A4 grey inch"},
    // A count of offsets that would reach past the file's end holds none.
    {"SubIfdsBeyondTheFile", 2, a4(false, 2),
     [](const QString& path) { testing_support::setFieldCount(path, 1, kSubIfds, 0x40000000); }, 2,
     2, "page A4 grey inch; page A4 grey inch"},
    {"MaskIsNoPage", 2, a4(),
     [](const QString& path) { testing_support::setFieldValue(path, 1, kNewSubfileType, 0, 4); }, 1,
     1, "page A4 grey inch; mask A4 grey inch"},
    {"OldStyleReducedImage", 1, a4(true),
     [](const QString& path) {
         testing_support::renameTag(path, 1, kNewSubfileType, kSubfileType);
         testing_support::setFieldValue(path, 1, kSubfileType, 0, 2);
     },
     1, 1, "page A4 grey inch; reduced A6 grey inch"},
    // No full image for them to be copies of: the first is the page.
    {"EveryImageMarked", 2, a4(),
     [](const QString& path) {
         testing_support::setFieldValue(path, 0, kNewSubfileType, 0, 1);
         testing_support::setFieldValue(path, 1, kNewSubfileType, 0, 4);
     },
     1, 1, "page A4 grey inch; mask A4 grey inch"},
    // Reduced and a mask (GDAL's overview masks): a reduced copy first.
    {"ReducedMask", 2, a4(),
     [](const QString& path) { testing_support::setFieldValue(path, 1, kNewSubfileType, 0, 5); }, 1,
     1, "page A4 grey inch; reduced A4 grey inch"},
    // A mark of more than one value is no mark, as libtiff reads it.
    {"MarkOfTwoValues", 1, a4(true),
     [](const QString& path) { testing_support::setFieldCount(path, 1, kNewSubfileType, 2); }, 2, 0,
     "page A4 grey inch; page A6 grey inch"},
    {"ResolutionZeroOverZero", 1, a4(),
     [](const QString& path) {
         testing_support::setFieldValue(path, 0, kXResolution, 0, 0);
         testing_support::setFieldValue(path, 0, kXResolution, 1, 0);
     },
     1, 0, "page unknown grey inch"},
    {"ResolutionOverZero", 1, a4(),
     [](const QString& path) { testing_support::setFieldValue(path, 0, kXResolution, 1, 0); }, 1, 0,
     "page unknown grey inch"},
    {"ResolutionBeyondAnyScanner", 1, a4(),
     [](const QString& path) { testing_support::setFieldValue(path, 0, kXResolution, 0, 5); }, 1, 0,
     "page unknown grey inch"},
    {"UnitOutOfRange", 1, a4(),
     [](const QString& path) { testing_support::setFieldValue(path, 0, kUnit, 0, 7); }, 1, 0,
     "page unknown grey unknown"},
    {"UnitNone", 1, a4(),
     [](const QString& path) { testing_support::setFieldValue(path, 0, kUnit, 0, 1); }, 1, 0,
     "page unknown grey none"},
    {"NoPhotometric", 1, a4(),
     [](const QString& path) { testing_support::renameTag(path, 0, kPhotometric, 65000); }, 1, 0,
     "page A4 other inch"},
    {"UnknownPhotometric", 1, a4(),
     [](const QString& path) { testing_support::setFieldValue(path, 0, kPhotometric, 0, 77); }, 1,
     0, "page A4 other inch"},
    {"SamplesZero", 1, a4(),
     [](const QString& path) { testing_support::setFieldValue(path, 0, kSamples, 0, 0); }, 1, 0,
     "page A4 other inch"},
};

// Prints the row's name in failure messages; the default would be a byte dump, which says nothing
// about the std::function and pointers inside.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

class KindTest : public ::testing::TestWithParam<KindCase> {};

// Counts the same file twice, without and with the image facts, so that the two ways of counting
// cannot drift apart in what they call a page.
TEST_P(KindTest, PagesOtherImagesAndWhatEachIs) {
    const KindCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("f.tif"));
    testing_support::writeTiff(path, c.pages, c.options);
    // The edits patch fields of a finished file, so they follow writeTiff. Rows without an edit
    // hold an empty std::function, and calling that would throw.
    if (c.edit) c.edit(path);
    platform::Folder folder;
    ASSERT_EQ(folder.open(QFile::encodeName(dir.path())), 0);

    // The plain count, which reads no facts, tells the pages the same way.
    const imaging::PageCount plain = imaging::countPagesIn(folder, "f.tif");
    // The message is evaluated only when the assertion fails, so failure() is dereferenced only
    // when there is a failure to show.
    ASSERT_TRUE(plain.ok()) << plain.failure()->toStdString();
    EXPECT_EQ(plain.pages(), c.countedPages);
    EXPECT_EQ(plain.otherImages(), c.otherImages);
    EXPECT_TRUE(plain.images().empty());

    // Only Detail::Images fills images(); the call above leaves the detail at its default and must
    // return an empty list.
    const imaging::PageCount count = imaging::countPagesIn(folder, "f.tif", imaging::Check::Count,
                                                           {}, {}, imaging::Detail::Images);
    ASSERT_TRUE(count.ok()) << count.failure()->toStdString();
    EXPECT_EQ(count.pages(), c.countedPages);
    EXPECT_EQ(count.otherImages(), c.otherImages);
    QStringList described;
    for (const ImageFacts& image : count.images()) {
        // Indexed by the numeric value of image.kind, so the order must match the enum: 0 page, 1
        // reduced, 2 mask. A kind added to the enum needs its word here, or the lookup reads past
        // the array.
        const char* kinds[] = {"page", "reduced", "mask"};
        described << QStringLiteral("%1 %2 %3 %4")
                         .arg(QLatin1String(kinds[static_cast<int>(image.kind)]),
                              QLatin1String(imaging::paperOf(image)),
                              QLatin1String(imaging::colourOf(image)),
                              QLatin1String(imaging::unitName(image.unit)));
    }
    // Comparing one joined text checks the order and the number of images as well as each
    // description.
    EXPECT_EQ(described.join(QStringLiteral("; ")), QString::fromLatin1(c.images));
}

INSTANTIATE_TEST_SUITE_P(Files, KindTest, ::testing::ValuesIn(kKindCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Leaves the unit at its default, which the cases below rely on being read as inches. Photometric,
// bits and samples play no part in paper and orientation.
ImageFacts sized(std::uint32_t width, std::uint32_t length, double perInch) {
    ImageFacts facts;
    facts.width = width;
    facts.length = length;
    facts.xResolution = perInch;
    facts.yResolution = perInch;
    return facts;
}

// Sizes in tenths of a millimetre at 254 per inch, so that 10 pixels are one millimetre.
TEST(PaperTest, NearestSizeWithinItsTolerance) {
    const struct {
        std::uint32_t widthMm;
        std::uint32_t lengthMm;
        const char* paper;
    } cases[] = {
        {210, 297, "A4"},        {297, 210, "A4"},     // either orientation
        {214, 302, "A4"},        {215, 297, "other"},  // 2 % of 210 is 4.2 mm
        {105, 148, "A6"},        {107, 151, "A6"},     // 3 mm where 2 % is less
        {109, 148, "other"},     {216, 279, "Letter"}, {216, 356, "Legal"},
        {279, 432, "Tabloid"},   {432, 559, "ANSI-C"}, {559, 864, "ANSI-D"},
        {864, 1118, "ANSI-E"},   {841, 1189, "A0"},    {250, 353, "B4"},
        {176, 250, "B5"},        {297, 420, "A3"},     {594, 841, "A1"},
        {420, 594, "A2"},        {148, 210, "A5"},     {914, 3000, "oversize"},
        {600, 3000, "oversize"}, {800, 1100, "other"}, {0, 297, "other"},
        {500, 1200, "other"},  // fits on A0, though not on ANSI E: no oversize
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(imaging::paperOf(sized(c.widthMm * 10, c.lengthMm * 10, 254)), c.paper)
            << c.widthMm << " x " << c.lengthMm << " mm";
    }
    // Centimetres: 100 per centimetre is 254 per inch.
    ImageFacts perCm = sized(2100, 2970, 100);
    perCm.unit = 3;
    EXPECT_STREQ(imaging::paperOf(perCm), "A4");
    const auto mm = imaging::sizeInMm(perCm);
    ASSERT_TRUE(mm);
    EXPECT_NEAR(mm->width, 210.0, 1e-9);
    EXPECT_NEAR(mm->length, 297.0, 1e-9);
    EXPECT_STREQ(imaging::orientationOf(sized(2970, 2100, 254)), "landscape");
    EXPECT_STREQ(imaging::orientationOf(sized(2100, 2100, 254)), "square");
    // Fax: 204 x 196 per inch; the millimetres, not the pixels, say portrait.
    ImageFacts fax = sized(1728, 1700, 204);
    fax.yResolution = 98;
    EXPECT_STREQ(imaging::orientationOf(fax), "portrait");
    EXPECT_STREQ(imaging::paperOf(sized(2480, 3508, std::numeric_limits<double>::infinity())),
                 "unknown");
}

// Photometric 0 and 1 are both greyscale: one bit makes them bilevel, more bits grey, and a second
// sample does not change that. Values 6 and 8 are reported as rgb too. Too few samples for the
// colour model give "other", such as three for 5 or one for 2, and so do zero bits or a missing
// photometric.
TEST(ColourTest, FromPhotometricBitsAndSamples) {
    const struct {
        std::optional<std::uint16_t> photometric;
        std::uint16_t bits;
        std::uint16_t samples;
        const char* colour;
    } cases[] = {
        {0, 1, 1, "bilevel"}, {1, 1, 1, "bilevel"}, {1, 8, 1, "grey"},       {0, 16, 2, "grey"},
        {3, 8, 1, "palette"}, {2, 8, 3, "rgb"},     {2, 16, 4, "rgb"},       {6, 8, 3, "rgb"},
        {8, 8, 3, "rgb"},     {5, 8, 4, "cmyk"},    {5, 8, 3, "other"},      {2, 8, 1, "other"},
        {{}, 8, 1, "other"},  {4, 1, 1, "other"},   {32844, 16, 1, "other"}, {1, 0, 1, "other"},
    };
    for (const auto& c : cases) {
        ImageFacts facts;
        facts.photometric = c.photometric;
        facts.bits = c.bits;
        facts.samples = c.samples;
        // A missing photometric prints as 0 in the message, so the bits and samples tell that row
        // from the real zeros.
        EXPECT_STREQ(imaging::colourOf(facts), c.colour)
            << c.photometric.value_or(0) << " " << c.bits << " " << c.samples;
    }
}

}  // namespace
