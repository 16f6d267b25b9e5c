/*
 * Turns file names and other text into the forms a report writes. A name's QString may hold a byte
 * that was not valid UTF-8 as one escaped unit; readableName shows it as \xNN, while jsonString
 * first passes the text through readableFileName. csvField takes bytes already encoded and only
 * adds quoting. The functions share no state.
 */
#include "reports/name_forms.h"

#include "system/file_name.h"
#include "system/text_controls.h"

namespace cli {
namespace {

void appendHex(QByteArray& out, unsigned char byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
}

}  // namespace

QByteArray readableName(const QString& name) {
    QByteArray out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        if (platform::isEscapedByte(unit)) {
            // The byte is the unit's offset from 0xDC00: 0xDCE9 gives 0xE9, written \xE9.
            appendHex(out, static_cast<unsigned char>(unit - 0xDC00));
            continue;
        }
        qsizetype length = 1;
        char32_t point = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < name.size() &&
            QChar::isLowSurrogate(name[i + 1].unicode())) {
            point = QChar::surrogateToUcs4(unit, name[i + 1].unicode());
            length = 2;
        }
        const QByteArray utf8 = platform::encodeFileName(QStringView(name).mid(i, length));
        if (platform::isTextControl(point)) {
            // A control character is written byte by byte from its UTF-8 form: U+202E becomes
            // \xE2\x80\xAE.
            for (const char byte : utf8) appendHex(out, static_cast<unsigned char>(byte));
        } else if (point == u'\\') {
            // Doubled, so that a backslash in the name cannot be read as the start of a \xNN
            // written here.
            out += "\\\\";
        } else {
            out += utf8;
        }
        // Skips the low half of a pair, which isEscapedByte could otherwise take for a lone byte:
        // U+1F480 is 0xD83D 0xDC80.
        i += length - 1;
    }
    return out;
}

QByteArray nameBytes(const QString& name) {
    return platform::encodeFileName(name);
}

bool hasUndecodableBytes(const QString& name) {
    for (const QChar c : name)
        if (platform::isEscapedByte(c.unicode())) return true;
    return false;
}

QByteArray csvField(const QByteArray& bytes) {
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\r') &&
        !bytes.contains('\n'))
        return bytes;
    QByteArray quoted = bytes;
    // Inner quotes are doubled before the outer ones are added, so a"b becomes "a""b".
    quoted.replace("\"", "\"\"");
    return '"' + quoted + '"';
}

QByteArray jsonString(const QString& text) {
    const QString readable = platform::readableFileName(text);
    QByteArray out;
    out.reserve(readable.size() + 2);
    out += '"';
    for (qsizetype i = 0; i < readable.size(); ++i) {
        const char16_t unit = readable[i].unicode();
        switch (unit) {
            case u'"':
                out += "\\\"";
                continue;
            case u'\\':
                out += "\\\\";
                continue;
            case u'\n':
                out += "\\n";
                continue;
            case u'\r':
                out += "\\r";
                continue;
            case u'\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        // Quotes, backslash, \n, \r and \t have already continued the loop with their short
        // escapes.
        if (platform::isTextControl(unit)) {
            static constexpr char kDigits[] = "0123456789abcdef";
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(unit >> shift) & 0xF];
            continue;
        }
        if (unit < 0x80) {
            out += static_cast<char>(unit);
            continue;
        }
        // A pair of surrogates is one character; readableFileName left no lone one.
        const qsizetype length = QChar::isHighSurrogate(unit) && i + 1 < readable.size() ? 2 : 1;
        out += QStringView(readable).mid(i, length).toUtf8();
        i += length - 1;
    }
    out += '"';
    return out;
}

}  // namespace cli
