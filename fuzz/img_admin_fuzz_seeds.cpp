// Writes the fuzzer's seed corpus into the folder given as the only argument: small TIFF files
// of both byte orders and both sizes of offset, good and damaged.
#include <cstdio>
#include <exception>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include "support/tiff_writer.h"

using namespace testing_support;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const auto path = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)); };
    try {
        writeTiff(path("one-page.tif"), 1);
        writeTiff(path("three-pages-big-endian.tif"), 3, {.bigEndian = true});
        writeTiff(path("bigtiff.tif"), 2, {.bigTiff = true});
        writeTiff(path("bigtiff-big-endian-subifds.tif"), 2,
                  {.bigEndian = true, .bigTiff = true, .subIfdsPerPage = 1});
        writeTiff(path("compressed.tif"), 2, {.compression = 5});  // LZW
        // Pages with their thumbnails and resolutions, in both byte orders and BigTIFF.
        writeTiff(path("thumbnails.tif"), 2, {.thumbnails = true, .resolution = 300});
        writeTiff(path("thumbnails-bigtiff-big-endian.tif"), 2,
                  {.bigEndian = true, .bigTiff = true, .thumbnails = true, .resolution = 200});
        // Pages of several strips or of tiles, in the compressions the decode meets most.
        writeTiff(path("strips.tif"), 2, {.height = 16, .rowsPerStrip = 4, .patterned = true});
        writeTiff(path("strips-bigtiff-big-endian.tif"), 2,
                  {.bigEndian = true,
                   .bigTiff = true,
                   .compression = 8,
                   .height = 16,
                   .rowsPerStrip = 4,
                   .patterned = true});  // Deflate
        writeTiff(path("tiles.tif"), 1,
                  {.compression = 32773,
                   .width = 40,
                   .height = 20,
                   .tileSize = 16,
                   .patterned = true});  // PackBits
        writeTiff(
            path("group4.tif"), 2,
            {.compression = 4, .width = 64, .height = 16, .bitsPerSample = 1, .patterned = true});
        writeTiff(
            path("jpeg.tif"), 1,
            {.compression = 7, .width = 16, .height = 16, .samplesPerPixel = 3, .patterned = true});

        writeTiff(path("loop.tif"), 3);
        setNextDirectory(path("loop.tif"), 2, directoryOffsets(path("loop.tif"))[0]);
        writeTiff(path("truncated.tif"), 3);
        truncateFile(path("truncated.tif"), directoryOffsets(path("truncated.tif"))[2] + 5);
        writeTiff(path("no-first-directory.tif"), 1);
        setFirstDirectory(path("no-first-directory.tif"), 0);
        // Directories that are no pages: without entries, without an image size.
        writeBytes(path("no-entries.tif"), QByteArray("II*\0\x08\0\0\0\0\0\0\0\0\0", 14));
        writeTiff(path("no-image-length.tif"), 2, {.bigEndian = true});
        renameTag(path("no-image-length.tif"), 1, 257, 65000);
        // A size of no pixels, and one of two values: no page either.
        writeTiff(path("no-pixels.tif"), 2);
        setFieldValue(path("no-pixels.tif"), 1, 256, 0, 0);
        writeTiff(path("width-of-two-values.tif"), 2);
        setFieldCount(path("width-of-two-values.tif"), 0, 256, 2);
        writeTiff(path("last-link-into-zeros.tif"), 2, {.bigTiff = true});
        const auto size = QFileInfo(path("last-link-into-zeros.tif")).size();
        truncateFile(path("last-link-into-zeros.tif"), size + 64);
        setNextDirectory(path("last-link-into-zeros.tif"), 1, size);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
