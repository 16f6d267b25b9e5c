/*
 * Converts file names between raw bytes and UTF-16 text so that every byte string survives the
 * round trip. Decoding takes one valid UTF-8 sequence at a time and turns any other byte into a
 * lone low surrogate; encoding reverses both. This works because the validator refuses encoded
 * surrogates, so a lone one in decoded text can only stand for a byte.
 */
#include "system/file_name.h"

namespace platform {

namespace {

constexpr char16_t kFirstEscape = 0xDC80;  // stands for the byte 0x80
constexpr char16_t kLastEscape = 0xDCFF;   // for 0xFF

bool isContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return byte >= low && byte <= high;
}

// The length of the valid UTF-8 sequence at the start of bytes, 0 when there is none: shortest
// forms only, no surrogates, nothing above U+10FFFF (the Unicode standard's table 3-7).
std::size_t validSequenceLength(std::string_view bytes) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 are left out as leads: they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) return bytes.size() >= 2 && isContinuation(at(1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // After 0xE0 a second byte below 0xA0 would be overlong; after 0xED one above 0x9F would
        // encode a surrogate. ED A0 80 (U+D800) is thus refused and kept as three escaped bytes.
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return bytes.size() >= 3 && isContinuation(at(1), low, high) && isContinuation(at(2)) ? 3
                                                                                              : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // The same for four bytes: F0 80 would start an overlong form, and F4 90 would pass
        // U+10FFFF.
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return bytes.size() >= 4 && isContinuation(at(1), low, high) && isContinuation(at(2)) &&
                       isContinuation(at(3))
                   ? 4
                   : 0;
    }
    return 0;
}

// Needs the non-zero length that validSequenceLength gave for these bytes, as it checks nothing
// itself. E2 82 AC: the lead leaves 0x2, then 0x82, then 0x20AC, the euro sign.
char32_t decodeSequence(std::string_view bytes, std::size_t length) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (length == 1) return at(0);
    static constexpr unsigned char kLeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
    char32_t point = at(0) & kLeadMask[length];
    for (std::size_t i = 1; i < length; ++i) point = point << 6 | (at(i) & 0x3F);
    return point;
}

void appendUtf8(QByteArray& out, char32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | point >> 6);
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | point >> 12);
        out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | point >> 18);
        out += static_cast<char>(0x80 | (point >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

}  // namespace

QString decodeFileName(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    while (!bytes.empty()) {
        const std::size_t length = validSequenceLength(bytes);
        if (length == 0) {
            // The byte is at least 0x80, since ASCII is always valid, so the unit falls in the
            // escape range: 0xE9 becomes U+DCE9. Only this byte is dropped, and decoding resumes
            // at the very next one.
            text += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[0])));
            bytes.remove_prefix(1);
            continue;
        }
        const char32_t point = decodeSequence(bytes, length);
        if (point >= 0x10000) {
            text += QChar(QChar::highSurrogate(point));
            text += QChar(QChar::lowSurrogate(point));
        } else {
            text += QChar(static_cast<char16_t>(point));
        }
        bytes.remove_prefix(length);
    }
    return text;
}

QByteArray encodeFileName(QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // Pairs must be tested before escapes, because the low half of a real pair can lie in the
        // escape range: U+1F480 is D83D DC80, and its second unit is no escaped byte.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendUtf8(bytes, QChar::surrogateToUcs4(unit, text[++i].unicode()));
        } else if (isEscapedByte(unit)) {
            bytes += static_cast<char>(unit - 0xDC00);
        } else if (QChar::isSurrogate(unit)) {
            appendUtf8(bytes, QChar::ReplacementCharacter);
        } else {
            appendUtf8(bytes, unit);
        }
    }
    return bytes;
}

// Replaces unit for unit, so the length stays the same; true surrogate pairs are skipped whole and
// left intact.
QString readableFileName(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            text[i] = QChar::ReplacementCharacter;
        }
    }
    return text;
}

bool isEscapedByte(char16_t unit) {
    return unit >= kFirstEscape && unit <= kLastEscape;
}

}  // namespace platform
