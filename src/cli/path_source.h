// The paths a count is given, one after the other: the operands, then those of --files-from,
// read as they are needed.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>

namespace cli {

// A path to count, or, for a list of paths that could not be read, the list and why.
struct SourcedPath {
    QString path;
    std::optional<QString> failure;
};

class PathSource {
public:
    virtual ~PathSource() = default;

    // The next path, or none after the last one. Called by one thread at a time.
    virtual std::optional<SourcedPath> next() = 0;
};

// The operands in their order, then (when listFile is set) the paths of that file ("-": standard
// input), one a line or, with nullSeparated, each ended by NUL; empty records are left out.
std::unique_ptr<PathSource> makePathSource(std::vector<QString> operands,
                                           std::optional<QString> listFile, bool nullSeparated);

}  // namespace cli
