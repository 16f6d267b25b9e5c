#include "support/tiff_writer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <QFile>

#include <tiffio.h>

namespace testing_support {

namespace {

[[noreturn]] void fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

// Keeps libtiff's complaints off the terminal and turns the first into the exception's text.
int keepError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
    auto& first = *static_cast<std::string*>(user);
    if (first.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        first = text;
    }
    return 1;
}

int ignoreWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

void writePage(TIFF* tiff, const TiffOptions& options, int page, int pages, bool reduced) {
    const int width = reduced ? std::max(1, options.width / 2) : options.width;
    const int height = reduced ? std::max(1, options.height / 2) : options.height;
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, reduced ? FILETYPE_REDUCEDIMAGE : FILETYPE_PAGE);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, options.compression);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(height));
    if (!reduced) {
        TIFFSetField(tiff, TIFFTAG_PAGENUMBER, page, pages);
        if (options.subIfdsPerPage > 0) {
            const std::vector<toff_t> placeholders(options.subIfdsPerPage, 0);
            TIFFSetField(tiff, TIFFTAG_SUBIFD, options.subIfdsPerPage, placeholders.data());
        }
    }
    // Each page gets a different shade, so that compressed pages differ too.
    std::vector<unsigned char> row(width, static_cast<unsigned char>(page * 37));
    for (int y = 0; y < height; ++y) {
        if (TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0) < 0) return;
    }
    TIFFWriteDirectory(tiff);
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(path + QStringLiteral(": ") + file.errorString());
    return file.readAll();
}

// The layout facts of a file, read from its header.
struct Layout {
    bool bigEndian = false;
    bool bigTiff = false;
    int offsetSize() const { return bigTiff ? 8 : 4; }
    int countSize() const { return bigTiff ? 8 : 2; }
    int entrySize() const { return bigTiff ? 20 : 12; }
    std::uint64_t firstLink() const { return bigTiff ? 8 : 4; }
};

std::uint64_t readNumber(const QByteArray& bytes, std::uint64_t at, int size, bool bigEndian) {
    if (at + size > static_cast<std::uint64_t>(bytes.size())) {
        fail(QStringLiteral("offset %1 is past the end").arg(at));
    }
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[at + (bigEndian ? i : size - 1 - i)]);
        value = value << 8 | byte;
    }
    return value;
}

Layout layoutOf(const QByteArray& bytes) {
    if (bytes.size() < 8) fail(QStringLiteral("no TIFF header"));
    Layout layout;
    layout.bigEndian = bytes.startsWith("MM");
    layout.bigTiff = readNumber(bytes, 2, 2, layout.bigEndian) == 43;
    return layout;
}

// Returns the offset of the link field of every directory in the main chain.
std::vector<std::uint64_t> linkFields(const QByteArray& bytes, const Layout& layout,
                                      std::vector<std::uint64_t>* directories) {
    std::vector<std::uint64_t> links;
    std::uint64_t next =
        readNumber(bytes, layout.firstLink(), layout.offsetSize(), layout.bigEndian);
    while (next != 0) {
        if (links.size() > 1000000) fail(QStringLiteral("the chain loops"));
        if (directories) directories->push_back(next);
        const std::uint64_t entries = readNumber(bytes, next, layout.countSize(), layout.bigEndian);
        const std::uint64_t link = next + layout.countSize() + entries * layout.entrySize();
        links.push_back(link);
        next = readNumber(bytes, link, layout.offsetSize(), layout.bigEndian);
    }
    return links;
}

void patchNumber(const QString& path, std::uint64_t at, std::uint64_t value) {
    QByteArray bytes = readAll(path);
    const Layout layout = layoutOf(bytes);
    const int size = layout.offsetSize();
    if (at + size > static_cast<std::uint64_t>(bytes.size())) fail(QStringLiteral("bad offset"));
    for (int i = 0; i < size; ++i) {
        const int shift = 8 * (layout.bigEndian ? size - 1 - i : i);
        bytes[static_cast<qsizetype>(at + i)] = static_cast<char>(value >> shift & 0xff);
    }
    writeBytes(path, bytes);
}

}  // namespace

void writeTiff(const QString& path, int pages, const TiffOptions& options) {
    std::string firstError;
    TIFFOpenOptions* openOptions = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(openOptions, keepError, &firstError);
    TIFFOpenOptionsSetWarningHandlerExtR(openOptions, ignoreWarning, nullptr);
    std::string mode = "w";
    mode += options.bigEndian ? "b" : "l";
    if (options.bigTiff) mode += "8";
    TIFF* tiff = TIFFOpenExt(QFile::encodeName(path).constData(), mode.c_str(), openOptions);
    TIFFOpenOptionsFree(openOptions);
    if (!tiff) fail(path + QStringLiteral(": ") + QString::fromStdString(firstError));
    for (int page = 0; page < pages; ++page) {
        writePage(tiff, options, page, pages, false);
        for (int sub = 0; sub < options.subIfdsPerPage; ++sub) {
            writePage(tiff, options, page, pages, true);
        }
    }
    TIFFClose(tiff);
    if (!firstError.empty()) fail(path + QStringLiteral(": ") + QString::fromStdString(firstError));
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        fail(path + QStringLiteral(": ") + file.errorString());
    }
}

std::vector<std::uint64_t> directoryOffsets(const QString& path) {
    const QByteArray bytes = readAll(path);
    std::vector<std::uint64_t> directories;
    linkFields(bytes, layoutOf(bytes), &directories);
    return directories;
}

void setFirstDirectory(const QString& path, std::uint64_t target) {
    const Layout layout = layoutOf(readAll(path));
    patchNumber(path, layout.firstLink(), target);
}

void setNextDirectory(const QString& path, int index, std::uint64_t target) {
    const QByteArray bytes = readAll(path);
    const std::vector<std::uint64_t> links = linkFields(bytes, layoutOf(bytes), nullptr);
    if (index < 0 || static_cast<std::size_t>(index) >= links.size()) {
        fail(QStringLiteral("no directory %1").arg(index));
    }
    patchNumber(path, links[index], target);
}

void truncateFile(const QString& path, std::uint64_t size) {
    if (!QFile::resize(path, static_cast<qint64>(size))) fail(path + QStringLiteral(": resize"));
}

void renameTag(const QString& path, int index, std::uint16_t tag, std::uint16_t newTag) {
    QByteArray bytes = readAll(path);
    const Layout layout = layoutOf(bytes);
    std::vector<std::uint64_t> directories;
    linkFields(bytes, layout, &directories);
    if (index < 0 || static_cast<std::size_t>(index) >= directories.size()) {
        fail(QStringLiteral("no directory %1").arg(index));
    }
    const std::uint64_t directory = directories[index];
    const std::uint64_t entries =
        readNumber(bytes, directory, layout.countSize(), layout.bigEndian);
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::uint64_t at = directory + layout.countSize() + i * layout.entrySize();
        if (readNumber(bytes, at, 2, layout.bigEndian) != tag) continue;
        bytes[static_cast<qsizetype>(at + (layout.bigEndian ? 0 : 1))] =
            static_cast<char>(newTag >> 8);
        bytes[static_cast<qsizetype>(at + (layout.bigEndian ? 1 : 0))] =
            static_cast<char>(newTag & 0xff);
        writeBytes(path, bytes);
        return;
    }
    fail(QStringLiteral("directory %1 has no tag %2").arg(index).arg(tag));
}

}  // namespace testing_support
