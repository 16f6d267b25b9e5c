// The benchmarks' folder of generated TIFF files: written once, then reused by every benchmark
// program and every later run.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QByteArray>
#include <QString>

namespace bench {

struct BenchFiles {
    QString folder;
    std::vector<QString> paths;  // every file, sorted by name
    std::int64_t pages = 0;      // of all the files together
};

// The folder in the build tree where the generated files are kept.
QString defaultBenchFolder();

// Returns `count` TIFF files of 1 to 5 pages each in `folder` (nothing else is in it), writing
// them first unless an earlier call left exactly these there; throws std::runtime_error when a
// file cannot be written. scanned: pages as a scanner writes them, with their resolution, and
// in every fifth file a thumbnail after each page.
BenchFiles benchFiles(const QString& folder = defaultBenchFolder(), int count = 20000,
                      bool scanned = false);

// The names of a tree of a million files below root, in 1,000 folders box0000 to box0999 of
// 1,000 files scan0000.tif to scan0999.tif, in the order a count reaches them: makes each folder
// and calls make with each file's path and its number in its folder. False when a folder cannot
// be made or make returns false.
bool makeMillion(const QString& root,
                 const std::function<bool(const QByteArray& path, int number)>& make);

}  // namespace bench
