// The paths a count is given, one after the other: the operands, then those of --files-from,
// read as they are needed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "walk/shard.h"

namespace cli {

// A path to count, or, for a list of paths that could not be read, the list and why.
struct SourcedPath {
    QString path;
    std::optional<QString> failure;
    bool listed = false;  // named in the list of paths, not on the command line
    // Its place among the paths given, from 0: the operands, then every record of the list, the
    // same for every shard (a path of another shard's has its place too). Rows of a merge are
    // in this order first.
    std::int64_t given = 0;
};

class PathSource {
public:
    virtual ~PathSource() = default;

    // The next path, or none after the last one. Called by one thread at a time.
    virtual std::optional<SourcedPath> next() = 0;
};

// The operands in their order, then (when listFile is set) the paths of that file ("-": standard
// input), one a line or, with nullSeparated, each ended by NUL; empty records are left out. With
// a shard, only the listed paths that fall to it (by their bytes as listed) are given.
std::unique_ptr<PathSource> makePathSource(std::vector<QString> operands,
                                           std::optional<QString> listFile, bool nullSeparated,
                                           std::optional<Shard> shard = std::nullopt);

}  // namespace cli
