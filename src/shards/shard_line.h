// The last line of a shard's report: which shard of which count it holds and how many rows, so
// that a merge finds a report missing, repeated, cut short or of another count. Only --shard
// writes it and only --merge reads it.
#pragma once

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>

#include "reports/report_kind.h"
#include "walk/shard.h"

namespace cli {

struct Totals;

// The shard's own totals, as its text report would sum them: what a merge cannot always tell from
// the rows (a path given that could not be read at all, a rejected file with pages of two paper
// sizes, the repeats left out), so that the merged totals are those of one run.
struct ShardTotals {
    std::int64_t rows = 0;  // the rows the totals sum
    std::int64_t files = 0;
    std::int64_t pages = 0;
    std::int64_t errors = 0;
    std::int64_t unread = 0;  // folders and paths that could not be read at all
    std::int64_t repeats = 0;
    std::int64_t otherImages = 0;
    std::int64_t rejected = 0;

    // Those of a report's totals.
    static ShardTotals of(const Totals& totals);
    // Sets those of a report's totals to these, leaving the others as they are.
    void setIn(Totals& totals) const;
    ShardTotals& operator+=(const ShardTotals& other);
};

struct ShardLine {
    Shard shard;
    ReportKind kind = ReportKind::Folders;
    std::int64_t rows = 0;  // the records before the line
    QByteArray runKey;
    // None in the line of a shard that an older orvinta-count wrote.
    std::optional<ShardTotals> totals = std::nullopt;
};

// The line in format, with its line end:
//   CSV   #shard,3/10,folders,1234,5f2c9a0e1b7d3c44,total_rows=1234,files=20000,pages=61000,
//         errors=3,unread=0,repeats=0,other_images=0,rejected=0   (one line)
//   JSON  {"shard": "3/10", "report": "folders", "rows": 1234, "run": "5f2c9a0e1b7d3c44",
//         "total_rows": 1234, "files": 20000, ...}   (one line, the same names)
//   text  # shard 3/10 of a folders report: 1234 rows, run 5f2c9a0e1b7d3c44
QByteArray shardLine(ReportFormat format, const ShardLine& line);

// The line of a CSV or JSON report (without its line end), or none when record is a row.
std::optional<ShardLine> parseShardLine(ReportFormat format, QByteArrayView record);

// The name of a kind of report, as the option --report takes it.
const char* reportKindName(ReportKind kind);

}  // namespace cli
