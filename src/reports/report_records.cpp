/*
 * Reads a written report back. ReportRecords gives its records one at a time, csvFields and
 * jsonObject split a record into its values, and recordCount counts the records in a stretch of
 * text. The records are built from lines taken through line(), which also keeps the running
 * digest, the flag for an overlong line and whether the latest line was ended. first() finds the
 * format from the opening line, and next() has to be told it.
 */
#include "reports/report_records.h"

namespace cli {

std::optional<QByteArray> ReportRecords::line(int& error) {
    std::optional<Record> record = reader_.next('\n', error);
    if (!record) return std::nullopt;
    // Once set, the flag makes first() and next() give nothing more, so reading does not resume
    // after an overlong line as if nothing were lost.
    if (record->tooLong) {
        tooLong_ = true;
        return std::nullopt;
    }
    ended_ = !record->unended;
    // digestBefore_ is the digest as it was before this line. The line end is hashed on its own,
    // and only where the line had one, so that a line cut short does not pass for a finished one.
    digestBefore_ = digest_;
    digest_ = shardHash(record->bytes, digest_);
    if (ended_) digest_ = shardHash("\n", digest_);
    return std::move(record->bytes);
}

std::optional<QByteArray> ReportRecords::next(ReportFormat format, int& error) {
    if (tooLong_) return std::nullopt;
    std::optional<QByteArray> record = line(error);
    if (format != ReportFormat::Csv) return record;
    return csvRecord(std::move(record), error);
}

// When no record could be read, format is set to Csv, so it tells something about the report only
// if a record came back.
std::optional<QByteArray> ReportRecords::first(ReportFormat& format, int& error) {
    if (tooLong_) return std::nullopt;
    std::optional<QByteArray> record = line(error);
    // A JSON string's escaped quotes would be taken for a CSV field's, and join lines.
    format = record && record->startsWith("{\"") ? ReportFormat::Json : ReportFormat::Csv;
    if (format != ReportFormat::Csv) return record;
    return csvRecord(std::move(record), error);
}

std::optional<QByteArray> ReportRecords::csvRecord(std::optional<QByteArray> record, int& error) {
    if (!record) return record;
    // A line break inside quotes belongs to the field: the record goes on to the next line.
    while (record->count('"') % 2 != 0) {
        const std::optional<QByteArray> more = line(error);
        // Asked first, because line() also gives nothing for an overlong line, and half a record
        // must not be returned as a whole one.
        if (tooLong_) return std::nullopt;
        // At the end of the input the record is returned as it stands, its quote still open; after
        // a read error there is none.
        if (!more) return error != 0 ? std::nullopt : record;
        *record += '\n' + *more;
    }
    // Done only after the lines are joined, so that a CR before a line break inside quotes stays
    // in its field.
    if (record->endsWith('\r')) record->chop(1);
    return record;
}

std::int64_t recordCount(ReportFormat format, QByteArrayView lines) {
    std::int64_t records = 0;
    bool quoted = false;
    for (const char c : lines) {
        // A doubled quote flips the state twice and so leaves it as it was. In JSON an escaped
        // quote would flip it once, so quotes are not followed there.
        if (c == '"' && format == ReportFormat::Csv) quoted = !quoted;
        // A last line without its line end is not counted.
        if (c == '\n' && !quoted) ++records;
    }
    return records;
}

// Gives at least one field, an empty one for an empty record. The record a,"b ""c""", has three:
// a, then b "c", then an empty one after the last comma, for which the loop runs once more with at
// equal to the size.
std::vector<QByteArray> csvFields(QByteArrayView record) {
    std::vector<QByteArray> fields(1);
    qsizetype at = 0;
    while (at <= record.size()) {
        QByteArray& field = fields.back();
        if (at < record.size() && record[at] == '"') {
            // Quoted: up to the quote that is not doubled, the doubled ones as one.
            for (++at; at < record.size();) {
                const qsizetype quote = record.indexOf('"', at);
                if (quote < 0) {
                    field += record.sliced(at);
                    at = record.size();
                    break;
                }
                field += record.sliced(at, quote - at);
                at = quote + 1;
                if (at < record.size() && record[at] == '"') {
                    field += '"';
                    ++at;
                } else {
                    break;
                }
            }
        }
        // Up to the next comma; what follows a closing quote belongs to the field too.
        qsizetype comma = record.indexOf(',', at);
        if (comma < 0) comma = record.size();
        const qsizetype quote = record.indexOf('"', at);
        // A quote before the next comma opens a quoted part within the same field: ab"c,d"e is the
        // one field abc,de.
        if (quote >= 0 && quote < comma) {
            field += record.sliced(at, quote - at);
            at = quote;
            continue;
        }
        field += record.sliced(at, comma - at);
        if (comma == record.size()) break;
        fields.emplace_back();
        at = comma + 1;
    }
    return fields;
}

namespace {

// Reads one flat object in a single pass, with at_ moving only forward. A value that is not a
// string is kept as its raw text up to the next comma or closing brace, without a check that it is
// a number or a word of JSON.
class JsonReader {
public:
    explicit JsonReader(QByteArrayView text) : text_(text) {}

    std::optional<std::vector<JsonMember>> object() {
        std::vector<JsonMember> members;
        if (!take('{')) return std::nullopt;
        if (take('}')) return atEnd() ? std::optional(members) : std::nullopt;
        do {
            JsonMember member;
            std::optional<QString> key = string();
            if (!key || !take(':')) return std::nullopt;
            member.key = key->toUtf8();
            skipSpace();
            if (peek() == '"') {
                std::optional<QString> value = string();
                if (!value) return std::nullopt;
                member.text = *value;
                // Tells the string "null" from the bare word null, whose text is the same.
                member.isString = true;
            } else {
                const qsizetype start = at_;
                while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '}') ++at_;
                member.text = QString::fromUtf8(text_.sliced(start, at_ - start)).trimmed();
                if (member.text.isEmpty()) return std::nullopt;
            }
            members.push_back(std::move(member));
        } while (take(','));
        if (!take('}') || !atEnd()) return std::nullopt;
        return members;
    }

private:
    void skipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
    }
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    bool take(char c) {
        skipSpace();
        if (peek() != c) return false;
        ++at_;
        return true;
    }
    bool atEnd() {
        skipSpace();
        return at_ == text_.size();
    }

    std::optional<char16_t> hex4() {
        if (at_ + 4 > text_.size()) return std::nullopt;
        bool ok = false;
        const uint value = QByteArray(text_.sliced(at_, 4).data(), 4).toUInt(&ok, 16);
        if (!ok) return std::nullopt;
        at_ += 4;
        return static_cast<char16_t>(value);
    }

    std::optional<QString> string() {
        if (!take('"')) return std::nullopt;
        QByteArray utf8;
        QString text;
        // Bytes are gathered and decoded together, since a character of several bytes cannot be
        // decoded one byte at a time.
        const auto flush = [&] {
            text += QString::fromUtf8(utf8);
            utf8.clear();
        };
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') {
                flush();
                return text;
            }
            if (c != '\\') {
                utf8 += c;
                continue;
            }
            if (at_ >= text_.size()) return std::nullopt;
            const char escape = text_[at_++];
            switch (escape) {
                case '"':
                case '\\':
                case '/':
                    utf8 += escape;
                    break;
                case 'b':
                    utf8 += '\b';
                    break;
                case 'f':
                    utf8 += '\f';
                    break;
                case 'n':
                    utf8 += '\n';
                    break;
                case 'r':
                    utf8 += '\r';
                    break;
                case 't':
                    utf8 += '\t';
                    break;
                case 'u': {
                    const std::optional<char16_t> unit = hex4();
                    if (!unit) return std::nullopt;
                    flush();
                    text += QChar(*unit);
                    break;
                }
                default:
                    return std::nullopt;
            }
        }
        // The text ended before a closing quote, so there is no string, not even a partial one.
        return std::nullopt;
    }

    QByteArrayView text_;
    qsizetype at_ = 0;
};

}  // namespace

std::optional<std::vector<JsonMember>> jsonObject(QByteArrayView record) {
    return JsonReader(record).object();
}

}  // namespace cli
