// File names as text and back: every string of bytes comes back exactly, valid UTF-8 reads as
// itself, and each other byte stands alone, whatever the locale.
#include "system/file_name.h"

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include "support/qstring_printer.h"

namespace {

struct NameCase {
    std::string name;
    QByteArray bytes;
    QString text;
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.name;
}

QString units(std::u16string_view text) {
    // Not QString::fromUtf16, which takes a leading U+FEFF for a byte-order mark and drops it.
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

const NameCase kNameCases[] = {
    {"Ascii", "scan_0001.tif", QStringLiteral("scan_0001.tif")},
    {"Empty", "", QString()},
    {"TwoByteSequence", "\xC3\xA9t\xC3\xA9", units(u"\u00E9t\u00E9")},
    {"ByteOrderMarkKept",
     "\xEF\xBB\xBF"
     "a",
     units(u"\uFEFFa")},
    {"ReplacementCharacterIsItself", "\xEF\xBF\xBD", units(u"\uFFFD")},
    {"FourByteSequence", "\xF0\x9F\x93\x84", units(u"\U0001F4C4")},
    {"LoneByte", "bad\xFF.tif", units(u"bad\xDCFF.tif")},
    {"Latin1Name", "d\xE9j\xE0", units(u"d\xDCE9j\xDCE0")},
    {"TruncatedSequence", "\xC3", units(u"\xDCC3")},
    {"ContinuationAlone", "\x80", units(u"\xDC80")},
    {"OverlongSlash", "\xC0\xAF", units(u"\xDCC0\xDCAF")},
    {"OverlongThreeBytes", "\xE0\x80\xAF", units(u"\xDCE0\xDC80\xDCAF")},
    {"EncodedSurrogate", "\xED\xB3\xBF", units(u"\xDCED\xDCB3\xDCBF")},
    {"BeyondUnicode", "\xF4\x90\x80\x80", units(u"\xDCF4\xDC90\xDC80\xDC80")},
    {"ValidAfterInvalid", "\xFF\xC3\xA9", units(u"\xDCFF\u00E9")},
    {"FourByteSequenceThenLoneByte", "\xF0\x9F\x93\x84\xFF", units(u"\U0001F4C4\xDCFF")},
};

QString decode(const QByteArray& bytes) {
    return platform::decodeFileName({bytes.constData(), static_cast<std::size_t>(bytes.size())});
}

class FileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNameTest, DecodesAndEncodesBackExactly) {
    const NameCase& c = GetParam();
    const QString text = decode(c.bytes);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(platform::encodeFileName(text), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Table, FileNameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& row) { return row.param.name; });

QByteArray bytesOf(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int value : values) bytes += static_cast<char>(value);
    return bytes;
}

// A name is any bytes, so no byte string may be lost or merged with another: every string of one
// and two bytes, and three-byte strings of each lead byte of a longer sequence with the bytes
// around the edges of the ranges that follow it.
TEST(FileNameRoundTrip, ShortByteStrings) {
    std::vector<QByteArray> strings;
    for (int a = 1; a < 256; ++a) {
        strings.push_back(bytesOf({a}));
        for (int b = 1; b < 256; ++b) strings.push_back(bytesOf({a, b}));
    }
    const int edges[] = {0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
    for (int a = 0xE0; a <= 0xF4; ++a) {
        for (int b : edges) {
            for (int c : edges) strings.push_back(bytesOf({a, b, c}));
        }
    }
    for (const QByteArray& bytes : strings) {
        ASSERT_EQ(platform::encodeFileName(decode(bytes)), bytes) << bytes.toHex().constData();
    }
}

TEST(FileNameTest, ReadableFormShowsLoneBytesAsReplacementCharacters) {
    EXPECT_EQ(platform::readableFileName(units(u"bad\xDCFF\U0001F4C4.tif")),
              units(u"bad\uFFFD\U0001F4C4.tif"));
    // Text that no name decodes to: an unpaired high surrogate encodes as U+FFFD too.
    EXPECT_EQ(platform::encodeFileName(units(u"a\xD800")), QByteArray("a\xEF\xBF\xBD"));
}

}  // namespace
