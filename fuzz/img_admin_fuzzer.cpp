// Feeds arbitrary bytes to the imaging component's load through a file. Whatever the bytes, the
// load ends with a page count or a reason: no crash, hang or leak, and the properties agree. And
// the count is right: an independent strict reader must agree on every input, both failing or
// both giving the same count; a disagreement aborts with both results. The checks of image data
// run on the same file: each passes only what the one below it passes, with the same count, and
// a decode fails with the extents' reason where they fail. What each image is, read from the same
// directories, never changes the count: one image for each directory, the pages among them as
// many as counted, the others among the other images, each field within its type.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <tiffio.h>

#include "imaging/img_admin.h"
#include "imaging/page_class.h"
#include "imaging/page_count.h"
#include "strict_reader.h"
#include "system/folder.h"

namespace {

QByteArray inputName;

void removeInput() {
    ::unlink(inputName.constData());
}

// One file for the whole run, rewritten for every input.
const QString& inputPath() {
    static const QString path = [] {
        // Memory-backed where there is such a folder: rewriting a file on disk for every input
        // would cost more than the load itself.
        const QString folder = QDir(QStringLiteral("/dev/shm")).exists()
                                   ? QStringLiteral("/dev/shm")
                                   : QDir::tempPath();
        inputName = QFile::encodeName(folder) + "/orvinta-fuzz-XXXXXX";
        const int fd = ::mkstemp(inputName.data());
        if (fd < 0) std::abort();
        ::close(fd);
        std::atexit(removeInput);
        return QFile::decodeName(inputName);
    }();
    return path;
}

int keepQuiet(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// Whether the pages of the file decode to at most 16 MiB in all, as libtiff reads their sizes: a
// few bytes can describe a page of gigabytes that decodes correctly for minutes, which is no
// fault but would stop the fuzzer.
bool smallWhenDecoded(const QByteArray& path) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, keepQuiet, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, 16 * 1024 * 1024);
    TIFF* tiff = TIFFOpenExt(path.constData(), "rmc", options);
    TIFFOpenOptionsFree(options);
    if (!tiff) return true;
    std::uint64_t total = 0;
    int pages = 0;
    do {
        const bool tiled = TIFFIsTiled(tiff);
        const std::uint64_t parts = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
        const std::uint64_t part = tiled ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff);
        total += part > (1u << 24) || parts > (1u << 24) ? 1u << 25 : parts * part;
    } while (total <= (1u << 24) && ++pages < 64 && TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    return total <= (1u << 24);
}

void checkImages(const platform::Folder& folder, const QByteArray& name, bool loaded,
                 std::int32_t pages) {
    const imaging::PageCount count =
        imaging::countPagesIn(folder, name, imaging::Check::Count, {}, {}, imaging::Detail::Images);
    if (count.ok() != loaded || count.pages() != pages) {
        std::fprintf(
            stderr, "with what each image is: %s\n",
            count.ok() ? qPrintable(QString::number(count.pages())) : qPrintable(*count.failure()));
        std::abort();
    }
    if (!loaded) return;
    std::int64_t pagesAmongImages = 0;
    for (const imaging::ImageFacts& image : count.images()) {
        if (image.kind == imaging::ImageKind::Page) ++pagesAmongImages;
        // Every description is one of its names, whatever the fields hold.
        if (!imaging::paperOf(image) || !imaging::colourOf(image) ||
            !imaging::orientationOf(image) || !imaging::unitName(image.unit))
            std::abort();
        if (const auto size = imaging::sizeInMm(image);
            size && (!std::isfinite(size->width) || !std::isfinite(size->length)))
            std::abort();
    }
    // The chain's images that are no pages are among the other images, beside those in SubIFDs,
    // which the chain does not list; the count that reads no images finds as many.
    const imaging::PageCount plain = imaging::countPagesIn(folder, name);
    if (pagesAmongImages != pages ||
        static_cast<std::int64_t>(count.images().size()) - pages > count.otherImages() ||
        plain.otherImages() != count.otherImages()) {
        std::fprintf(stderr, "%lld images, %lld of them pages, for %d pages and %d others (%d)\n",
                     static_cast<long long>(count.images().size()),
                     static_cast<long long>(pagesAmongImages), pages, count.otherImages(),
                     plain.otherImages());
        std::abort();
    }
}

void checkImageData(const QString& path, bool loaded, std::int32_t pages) {
    const QFileInfo info(path);
    platform::Folder folder;
    if (folder.open(QFile::encodeName(info.absolutePath())) != 0) std::abort();
    checkImages(folder, QFile::encodeName(info.fileName()), loaded, pages);
    const imaging::PageCount extents =
        imaging::countPagesIn(folder, QFile::encodeName(info.fileName()), imaging::Check::Extents);
    if (!extents.ok() && (!extents.failure() || extents.failure()->isEmpty())) std::abort();
    if (extents.ok() && (!loaded || extents.pages() != pages)) {
        std::fprintf(stderr, "the extents passed %d pages, the load %s\n", extents.pages(),
                     loaded ? qPrintable(QString::number(pages)) : "failed");
        std::abort();
    }
    if (!loaded || !smallWhenDecoded(inputName)) return;
    const imaging::PageCount decode =
        imaging::countPagesIn(folder, QFile::encodeName(info.fileName()), imaging::Check::Decode);
    if (decode.ok() ? !extents.ok() || decode.pages() != pages
                    : !extents.ok() && *decode.failure() != *extents.failure()) {
        std::fprintf(stderr, "the decode %s, the extents %s\n",
                     decode.ok() ? "passed" : qPrintable(*decode.failure()),
                     extents.ok() ? "passed" : qPrintable(*extents.failure()));
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString& path = inputPath();
    std::FILE* file = std::fopen(inputName.constData(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();

    imaging::ImgAdmin admin;
    bool loaded = true;
    QString reason;
    try {
        admin.put(imaging::DispId::ImageFile, path);
    } catch (const imaging::AutomationError& error) {
        loaded = false;
        reason = error.reason();
        if (reason.isEmpty()) std::abort();
    }
    const std::int32_t pages = imaging::toInt32(admin.get(imaging::DispId::PageCount));
    if (imaging::toText(admin.get(imaging::DispId::ImageFile)) != path) std::abort();
    if (loaded ? pages <= 0 : pages != 0) std::abort();

    const std::optional<std::int64_t> strict = fuzz::strictPageCount(data, size);
    if (loaded != strict.has_value() || (loaded && pages != *strict)) {
        std::fprintf(
            stderr, "the component %s, the strict reader %s\n",
            loaded ? qPrintable(QStringLiteral("counted %1 pages").arg(pages))
                   : qPrintable(QStringLiteral("failed: ") + reason),
            strict ? qPrintable(QStringLiteral("counted %1 pages").arg(*strict)) : "failed");
        std::abort();
    }
    checkImageData(path, loaded, pages);
    return 0;
}
