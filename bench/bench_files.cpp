#include "bench_files.h"

#include <QDir>
#include <QFile>

#include "support/tiff_writer.h"

namespace bench {

namespace {

// Pages of 1 to 5, in turn.
int pagesOfFile(int index) {
    return 1 + index % 5;
}

// Small pages, since a count reads only the directories, but 4 KiB of pixels apart as in a real
// scan, so that no read of one directory takes in the next one by chance.
const testing_support::TiffOptions kPage{.width = 64, .height = 64};

}  // namespace

QString defaultBenchFolder() {
    return QStringLiteral(ORVINTA_BENCH_FILES);
}

BenchFiles benchFiles(const QString& folder, int count, bool scanned) {
    BenchFiles files{folder, {}, 0};
    QDir dir(folder);
    // A hidden stamp, written last: the count run skips it, and a half-written folder has none.
    const QString stamp = dir.filePath(
        QString::fromLatin1(scanned ? ".complete-%1-scanned-v1" : ".complete-%1-v2").arg(count));
    const bool complete = QFile::exists(stamp);
    if (!complete) {
        dir.removeRecursively();
        dir.mkpath(QStringLiteral("."));
    }
    files.paths.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString path =
            dir.filePath(QStringLiteral("file%1.tif").arg(i, 5, 10, QLatin1Char('0')));
        if (!complete) {
            testing_support::TiffOptions page = kPage;
            if (scanned) {
                page.resolution = 300;
                page.thumbnails = i % 5 == 0;
            }
            testing_support::writeTiff(path, pagesOfFile(i), page);
        }
        files.paths.push_back(path);
        files.pages += pagesOfFile(i);
    }
    if (!complete) testing_support::writeBytes(stamp, {});
    return files;
}

bool makeMillion(const QString& root,
                 const std::function<bool(const QByteArray& path, int number)>& make) {
    for (int folder = 0; folder < 1000; ++folder) {
        const QString path = root + QStringLiteral("/box%1").arg(folder, 4, 10, QLatin1Char('0'));
        if (!QDir().mkpath(path)) return false;
        const QByteArray prefix = QFile::encodeName(path) + "/scan";
        for (int file = 0; file < 1000; ++file) {
            if (!make(prefix + QByteArray::number(file).rightJustified(4, '0') + ".tif", file))
                return false;
        }
    }
    return true;
}

}  // namespace bench
