// The last line of a shard's report: which shard of which count it holds and how many rows, so
// that a merge finds a report missing, repeated, cut short or of another count. Only --shard
// writes it and only --merge reads it.
#pragma once

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>

#include "cli/options.h"
#include "cli/shard.h"

namespace cli {

struct ShardLine {
    Shard shard;
    ReportKind kind = ReportKind::Folders;
    std::int64_t rows = 0;
    QByteArray runKey;
};

// The line in format, with its line end:
//   CSV   #shard,3/10,folders,1234,5f2c9a0e1b7d3c44
//   JSON  {"shard": "3/10", "report": "folders", "rows": 1234, "run": "5f2c9a0e1b7d3c44"}
//   text  # shard 3/10 of a folders report: 1234 rows, run 5f2c9a0e1b7d3c44
QByteArray shardLine(ReportFormat format, const ShardLine& line);

// The line of a CSV or JSON report (without its line end), or none when record is a row.
std::optional<ShardLine> parseShardLine(ReportFormat format, QByteArrayView record);

// The name of a kind of report, as the option --report takes it.
const char* reportKindName(ReportKind kind);

}  // namespace cli
