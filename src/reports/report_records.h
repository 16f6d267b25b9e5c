// The records of a CSV or JSON Lines report as orvinta-count writes them, read back: for the
// merge of the reports of a split count.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "reports/report_kind.h"
#include "walk/record_reader.h"
#include "walk/shard.h"

namespace cli {

class ReportRecords {
public:
    // Opens path ("-": standard input). Returns 0, or the errno value why it cannot be opened.
    int open(const QByteArray& path) { return reader_.open(path); }

    // The next record without its line end (a CSV field in quotes keeps its own line breaks), or
    // none at the end; the errno value of a failed read in error, with none. A line longer than
    // any row ends the reading too, with tooLong().
    std::optional<QByteArray> next(ReportFormat format, int& error);

    // The first record, as next() gives it, and the format it tells: JSON Lines when it begins
    // with {", where no CSV record can (a field with a quote is quoted), CSV otherwise.
    std::optional<QByteArray> first(ReportFormat& format, int& error);

    // Whether the last line read ended with its line end: a report cut short may end inside it.
    bool ended() const { return ended_; }

    // The shardHash of every byte read before the last line read, line ends included: what the
    // digest of a shard's line, its last line, covers.
    std::uint64_t digestBeforeLastLine() const { return digestBefore_; }

    // Whether the reading ended at a line longer than any row orvinta-count writes.
    bool tooLong() const { return tooLong_; }

    // Longer than any row: a path and an error of a few KiB each, and the path's bytes in base64.
    static constexpr qsizetype kLongestLine = 1 << 20;

private:
    std::optional<QByteArray> line(int& error);
    // The rest of a CSV record that begins with line.
    std::optional<QByteArray> csvRecord(std::optional<QByteArray> line, int& error);

    RecordReader reader_{kLongestLine};
    bool tooLong_ = false;
    bool ended_ = true;
    std::uint64_t digest_ = kShardHashStart;
    std::uint64_t digestBefore_ = kShardHashStart;
};

// The records in lines that a report's writer wrote whole, as a merge reads them: a CSV line
// break inside quotes belongs to its field.
std::int64_t recordCount(ReportFormat format, QByteArrayView lines);

// The fields of a CSV record, unquoted.
std::vector<QByteArray> csvFields(QByteArrayView record);

// A member of a JSON object: a string's text, or the text of any other value as it stands.
struct JsonMember {
    QByteArray key;
    QString text;
    bool isString = false;
};

// The members of a flat JSON object (strings, numbers, true, false, null); none when record is
// not one.
std::optional<std::vector<JsonMember>> jsonObject(QByteArrayView record);

}  // namespace cli
