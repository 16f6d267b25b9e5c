/*
 * Fills folders with generated TIFF files and reports their paths and total page count. The public
 * functions pick a page count and a page content per file index and hand both to writeOnce, which
 * runs the writers only when the folder lacks the matching stamp. Scanned pages are drawn as one
 * ink mask per page and then encoded as bilevel, RGB or grey rows through libtiff. Everything
 * depends only on the indexes, so a folder written anew holds the same images.
 */
#include "verify_files.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include <QDir>
#include <QFile>

#include <tiffio.h>

#include "support/tiff_writer.h"

namespace bench {

namespace {

// Writes `count` files named fileNNNNN.tif into folder with write(path, index), unless an
// earlier call left them there whole (a hidden stamp, written last, says so).
BenchFiles writeOnce(const QString& folder, int count, const QString& kind,
                     const std::function<void(const QString& path, int index)>& write,
                     const std::function<int(int index)>& pagesOf) {
    BenchFiles files{folder, {}, 0};
    QDir dir(folder);
    // The stamp is the sole test for reuse, so its name must change whenever the generated content
    // does, or old files are taken for new ones. A different kind or count in the same folder also
    // misses the stamp and rewrites everything.
    const QString stamp = dir.filePath(QStringLiteral(".complete-%1-%2-v2").arg(kind).arg(count));
    const bool complete = QFile::exists(stamp);
    if (!complete) {
        // Deletes all that the folder holds, including files from a longer or interrupted run, so
        // nothing else may be kept there.
        dir.removeRecursively();
        dir.mkpath(QStringLiteral("."));
    }
    // Runs for a reused folder too: paths and page total are computed from the index, not read
    // from disk, so pagesOf must agree with what write produces.
    for (int i = 0; i < count; ++i) {
        const QString path =
            dir.filePath(QStringLiteral("file%1.tif").arg(i, 5, 10, QLatin1Char('0')));
        if (!complete) write(path, i);
        files.paths.push_back(path);
        files.pages += pagesOf(i);
    }
    // An exception from write leaves before this line, so the next call finds no stamp and starts
    // over.
    if (!complete) testing_support::writeBytes(stamp, {});
    return files;
}

// A nonzero return tells libtiff that the message is dealt with, which keeps its global handlers
// from printing it.
int keepQuiet(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// The kinds of page writeScannedPage writes besides the mixed set's: 0 and 3 Group 4, 1 JPEG,
// 2 grey LZW.
constexpr int kGroup4 = 0;
// Lies outside the 0 to 3 that scannedFiles cycles through, so the mixed set never contains it.
constexpr int kGreyDeflate = 4;

constexpr int kWidth = 1275;
constexpr int kHeight = 1650;

// A page of text: lines of glyph-like strokes of pseudo-random widths on white; 255 is ink.
std::vector<unsigned char> textPage(int page, int file) {
    std::vector<unsigned char> ink(static_cast<std::size_t>(kWidth) * kHeight, 0);
    std::uint32_t seed = static_cast<std::uint32_t>(file * 7919 + page * 104729 + 1);
    const auto next = [&seed](std::uint32_t range) {
        // Unsigned arithmetic wraps modulo 2^32; the low 8 bits are dropped below because they
        // repeat with short periods in such a generator.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    // Tops run from 120 to 1488 in steps of 36, which gives 39 lines of text.
    for (int top = 120; top + 24 < kHeight - 120; top += 36) {
        for (int x = 110; x < kWidth - 130;) {
            // Advances are 6 to 15 pixels, of which the last 2 stay white as a gap. The loop stops
            // at x = 1144, so ink ends by column 1156, inside the row.
            const int glyph = 6 + static_cast<int>(next(10));
            if (next(7) == 0) {  // a space between words
                x += glyph;
                continue;
            }
            const int height = 12 + static_cast<int>(next(10));
            for (int y = top + 22 - height; y < top + 22; ++y) {
                for (int dx = 0; dx < glyph - 2; ++dx) {
                    // Two columns at each side and the two top rows are solid; between them, rows
                    // whose remainder by 9 is 0 to 2 get random specks. next(3) is drawn only when
                    // the earlier terms are false, so reordering them changes the rest of the
                    // page.
                    const bool stroke = dx < 2 || dx >= glyph - 4 || y < top + 24 - height ||
                                        (y - top) % 9 == static_cast<int>(next(3));
                    if (stroke) ink[static_cast<std::size_t>(y) * kWidth + x + dx] = 255;
                }
            }
            x += glyph;
        }
    }
    return ink;
}

void writeScannedPage(TIFF* tiff, int kind, int page, int pages, int file) {
    const std::vector<unsigned char> ink = textPage(page, file);
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 150.0);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 150.0);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_PAGENUMBER, page, pages);
    const bool bilevel = kind == 0 || kind == 3;
    const bool rgb = kind == 1;
    if (bilevel) {
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kHeight);
    } else if (rgb) {
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        // Lets the rows be passed as RGB while the file stores YCbCr. The tag belongs to the JPEG
        // codec, so it can be set only after the compression.
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 75);
        // With the default 2x2 chroma subsampling, JPEG strips must be a multiple of 16 rows high.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    } else {
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION,
                     kind == kGreyDeflate ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_LZW);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 64);
    }
    const int samples = rgb ? 3 : 1;
    // A bilevel row takes (1275 + 7) / 8 = 160 bytes, the last 5 bits being padding.
    std::vector<unsigned char> row(bilevel ? (kWidth + 7) / 8 : kWidth * samples);
    for (int y = 0; y < kHeight; ++y) {
        const unsigned char* line = ink.data() + static_cast<std::size_t>(y) * kWidth;
        // Bilevel pixels are only ORed in, so ink of the previous row would remain without this.
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < kWidth; ++x) {
            if (bilevel) {
                // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. A set bit is
                // black under MINISWHITE.
                if (line[x]) row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
                continue;
            }
            // Paper that is not quite white, ink that is not quite black.
            for (int s = 0; s < samples; ++s) {
                // Ink becomes 20, 50, 80 and paper 244, 238, 232 in RGB; grey uses just the first
                // of each.
                row[x * samples + s] =
                    static_cast<unsigned char>(line[x] ? 20 + s * 30 : 244 - s * 6);
            }
        }
        if (TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) < 0) {
            throw std::runtime_error("cannot write a scanned page");
        }
    }
    // Ends this page and starts an empty directory, which is why each call sets all its tags
    // again.
    TIFFWriteDirectory(tiff);
}

}  // namespace

BenchFiles stripedFiles(const QString& folder, int count) {
    testing_support::TiffOptions options;
    options.width = 64;
    options.height = 256;
    options.rowsPerStrip = 1;
    const auto pagesOf = [](int index) { return 1 + index % 5; };
    return writeOnce(
        folder, count, QStringLiteral("striped"),
        [&](const QString& path, int index) {
            testing_support::writeTiff(path, pagesOf(index), options);
        },
        pagesOf);
}

namespace {

// `count` files of pages written by writePage(tiff, page, pages, index).
BenchFiles pagedFiles(const QString& folder, int count, const QString& kind,
                      const std::function<int(int index)>& pagesOf,
                      const std::function<void(TIFF*, int page, int pages, int index)>& writePage) {
    return writeOnce(
        folder, count, kind,
        [&](const QString& path, int index) {
            TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
            TIFFOpenOptionsSetErrorHandlerExtR(options, keepQuiet, nullptr);
            TIFFOpenOptionsSetWarningHandlerExtR(options, keepQuiet, nullptr);
            TIFF* tiff = TIFFOpenExt(QFile::encodeName(path).constData(), "w", options);
            TIFFOpenOptionsFree(options);
            if (!tiff) throw std::runtime_error("cannot write " + path.toStdString());
            const int pages = pagesOf(index);
            for (int page = 0; page < pages; ++page) writePage(tiff, page, pages, index);
            TIFFClose(tiff);
        },
        pagesOf);
}

}  // namespace

BenchFiles scannedFiles(const QString& folder, int count) {
    return pagedFiles(
        folder, count, QStringLiteral("scanned"), [](int index) { return 1 + index % 4; },
        [](TIFF* tiff, int page, int pages, int index) {
            // Dividing by 4 first gives each kind files of 1, 2, 3 and 4 pages, a cycle of 16
            // files and 40 pages. Index 6, for example, has 3 pages of kind 1.
            writeScannedPage(tiff, (index / 4) % 4, page, pages, index);
        });
}

BenchFiles fourPageFiles(const QString& folder, int count, ScanKind kind) {
    const bool grey = kind == ScanKind::GreyDeflate;
    return pagedFiles(
        folder, count, grey ? QStringLiteral("grey-deflate") : QStringLiteral("group4"),
        [](int) { return 4; },
        [grey](TIFF* tiff, int page, int pages, int index) {
            writeScannedPage(tiff, grey ? kGreyDeflate : kGroup4, page, pages, index);
        });
}

}  // namespace bench
