/*
 * Makes text fit for an HTML page in two layers: undecodable bytes and control characters are made
 * visible first, and markup characters become references last.
 */
#include "reports/html_text.h"

#include "reports/name_forms.h"
#include "system/file_name.h"

namespace cli {

QByteArray htmlEscaped(QByteArrayView text) {
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                // Bytes of a multi-byte UTF-8 character are all 0x80 or above, so none matches a
                // case and the character passes whole.
                out += c;
        }
    }
    return out;
}

QByteArray htmlName(const QString& name) {
    return htmlEscaped(readableName(platform::readableFileName(name)));
}

}  // namespace cli
