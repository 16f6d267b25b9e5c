#include "walk/excluded_names.h"

#include <fnmatch.h>
#include <limits.h>

#include "system/file_name.h"
#include "walk/record_reader.h"

namespace cli {

bool isExcluded(const std::vector<QByteArray>& globs, const QByteArray& name) {
    for (const QByteArray& glob : globs)
        if (::fnmatch(glob.constData(), name.constData(), 0) == 0) return true;
    return false;
}

int readGlobs(const QString& file, std::vector<QByteArray>& globs) {
    // A glob longer than any path can match no sub-folder's name: it is left out.
    RecordReader reader(PATH_MAX);
    if (const int failure = reader.open(platform::encodeFileName(file))) return failure;
    int failure = 0;
    while (std::optional<Record> line = reader.next('\n', failure)) {
        if (line->tooLong) continue;
        if (line->bytes.endsWith('\r')) line->bytes.chop(1);
        if (!line->bytes.isEmpty()) globs.push_back(line->bytes);
    }
    return failure;
}

}  // namespace cli
