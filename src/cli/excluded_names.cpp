/*
 * Matches names against shell globs with fnmatch, and gathers such globs from a file, one to a
 * line.
 */
#include "cli/excluded_names.h"

#include <fnmatch.h>

#include "cli/record_reader.h"
#include "system/file_name.h"

namespace cli {

bool isExcluded(const std::vector<QByteArray>& globs, const QByteArray& name) {
    for (const QByteArray& glob : globs)
        if (::fnmatch(glob.constData(), name.constData(), 0) == 0) return true;
    return false;
}

int readGlobs(const QString& file, std::vector<QByteArray>& globs) {
    RecordReader reader;
    if (const int failure = reader.open(platform::encodeFileName(file))) return failure;
    int failure = 0;
    while (std::optional<QByteArray> line = reader.next('\n', failure)) {
        // A file with CRLF line ends gives the same globs: "*.tmp\r" becomes "*.tmp".
        if (line->endsWith('\r')) line->chop(1);
        if (!line->isEmpty()) globs.push_back(*line);
    }
    // Globs read before a failure stay in the list.
    return failure;
}

}  // namespace cli
