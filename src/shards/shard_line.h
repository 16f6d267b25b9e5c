// The last line of a shard's report: which shard of which count it holds, how many rows, and a
// digest of the report that binds them, so that a merge finds a report missing, repeated, cut
// short, changed or of another count. Only --shard writes it and only --merge reads it.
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
    // Adds other's; false, leaving these as they were, when a sum would not fit.
    bool add(const ShardTotals& other);
};

struct ShardLine {
    Shard shard;
    ReportKind kind = ReportKind::Folders;
    std::int64_t rows = 0;  // the records before the line
    QByteArray runKey;
    ShardTotals totals;
    // FNV-1a (shardHash) of every byte of the report before the line, then of the line up to its
    // digest field: 16 hex digits.
    QByteArray digest;
    // In a line read, how many of its bytes the digest covers.
    qsizetype digestedSize = 0;
};

// The line in format (CSV or JSON), with its line end, its digest from reportDigest, the
// shardHash of the report's bytes before it:
//   CSV   #shard,3/10,folders,1234,5f2c9a0e1b7d3c44,total_rows=1234,files=20000,pages=61000,
//         errors=3,unread=0,repeats=0,other_images=0,rejected=0,digest=0e1b7d3c445f2c9a
//   JSON  {"shard": "3/10", "report": "folders", "rows": 1234, "run": "5f2c9a0e1b7d3c44",
//         "total_rows": 1234, "files": 20000, ..., "digest": "0e1b7d3c445f2c9a"}
// (one line each). Its numbers are plain decimal: no sign, no space, no leading zero.
QByteArray shardLine(ReportFormat format, const ShardLine& line, std::uint64_t reportDigest);

// The line of a CSV or JSON report (without its line end), or none when record is a row or a
// line that no count writes.
std::optional<ShardLine> parseShardLine(ReportFormat format, QByteArrayView record);

// The line in a shard's report (CSV or JSON, with its line end) that says that the rows after it
// are of the path given at place given (from 0, the operands, then the list's paths), where
// they are not those of the first one:
//   CSV   #given,12
//   JSON  {"given": 12}
// No row: the shard line's count of rows leaves it out, its digest covers it.
QByteArray givenLine(ReportFormat format, std::int64_t given);

// The place of a line that givenLine writes, or none for any other record.
std::optional<std::int64_t> parseGivenLine(ReportFormat format, QByteArrayView record);

// The name of a kind of report, as the option --report takes it.
const char* reportKindName(ReportKind kind);

}  // namespace cli
