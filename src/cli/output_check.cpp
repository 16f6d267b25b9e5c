#include "cli/output_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/file_name.h"
#include "system/wildcard.h"

namespace cli {

namespace {

bool same(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool statOf(const QString& path, struct stat& status) {
    return ::stat(platform::encodeFileName(path).constData(), &status) == 0;
}

// The folders that hold the file at path (its links followed), nearest first, up to the root:
// a folder counted is one of them whatever path leads to it.
std::vector<struct stat> foldersAbove(const QString& path) {
    std::vector<struct stat> above;
    const QByteArray bytes = platform::encodeFileName(path);
    char resolved[4096];
    if (!::realpath(bytes.constData(), resolved)) return above;
    QByteArray folder(resolved);
    folder.truncate(folder.lastIndexOf('/') + 1);
    int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A bound on the depth, for a file system that loops its "..".
    for (int depth = 0; descriptor >= 0 && depth < 4096; ++depth) {
        struct stat status {};
        if (::fstat(descriptor, &status) != 0) break;
        if (!above.empty() && same(status, above.back())) break;  // the root
        above.push_back(status);
        const int up = ::openat(descriptor, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(descriptor);
        descriptor = up;
    }
    if (descriptor >= 0) ::close(descriptor);
    return above;
}

}  // namespace

QString outputReplacesInput(const Options& options, const std::vector<QString>& paths) {
    if (!options.output) return {};
    struct stat output {};
    // A file not there yet is made only once the count has ended; a FIFO or a device is no
    // file the count reads.
    if (!statOf(*options.output, output) || !S_ISREG(output.st_mode)) return {};
    struct stat given {};
    if (options.filesFrom && *options.filesFrom != QLatin1String("-") &&
        statOf(*options.filesFrom, given) && same(given, output))
        return QStringLiteral("is the list of paths to count (--files-from)");
    if (options.logFile && statOf(*options.logFile, given) && same(given, output))
        return QStringLiteral("is the log of failures (--log)");
    for (const QString& file : options.excludeFrom) {
        if (statOf(file, given) && same(given, output))
            return QStringLiteral("is a list of folders to leave out (--exclude-from)");
    }
    std::vector<struct stat> above;
    bool aboveKnown = false;
    for (const QString& path : paths) {
        if (!statOf(path, given)) continue;
        if (same(given, output))
            return QStringLiteral("is one of the files to count: the report would replace it");
        if (!S_ISDIR(given.st_mode)) continue;
        if (!aboveKnown) {
            char resolved[4096];
            const QByteArray bytes = platform::encodeFileName(*options.output);
            const QByteArray target = ::realpath(bytes.constData(), resolved) ? resolved : bytes;
            const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
            // Only a name that the count takes for a TIFF file is read.
            if (!platform::nameMatchesWildcard(name.constData(), platform::tiffWildcard()))
                return {};
            above = foldersAbove(*options.output);
            aboveKnown = true;
        }
        for (std::size_t level = 0; level < above.size(); ++level) {
            if (level > 0 && !options.recursive) break;
            if (same(above[level], given))
                return QStringLiteral(
                           "is one of the files to count, in %1: the report would "
                           "replace it")
                    .arg(path);
        }
    }
    return {};
}

}  // namespace cli
