// The folders of generated files that the benchmarks of the checks of image data use: pages of
// many strips, and realistic scans of several pages. Written once, then reused.
#pragma once

#include "bench_files.h"

namespace bench {

// `count` files of 1 to 5 small pages each, each page of 256 strips of one row: the offsets and
// byte counts of a page then lie outside the window that the count reads of its directory.
BenchFiles stripedFiles(const QString& folder, int count);

// `count` files of 1 to 4 pages each, as a scanner writes them at 150 dpi (a letter page of
// 1275 x 1650 pixels): in turn bilevel in CCITT Group 4, RGB in JPEG, grey in LZW, and
// bilevel again; lines of text-like strokes on white.
BenchFiles scannedFiles(const QString& folder, int count);

enum class ScanKind { GreyDeflate, Group4 };

// `count` files of 4 such pages each, all of one kind: grey in Deflate, or bilevel in Group 4.
BenchFiles fourPageFiles(const QString& folder, int count, ScanKind kind);

}  // namespace bench
