#include "imaging/page_count.h"

#include <cstdarg>
#include <cstdio>
#include <limits>

#include <QFile>

#include <tiffio.h>

#include "imaging/file_source.h"
#include "platform/error.h"

namespace imaging {

namespace {

// libtiff reads nothing large while it walks the chain; a damaged file must never make it try.
constexpr tmsize_t kMaxSingleAllocation = 16 * 1024 * 1024;

// Classic TIFF has an 8-byte header, BigTIFF a 16-byte one.
constexpr std::size_t kClassicHeaderSize = 8;
constexpr std::size_t kBigHeaderSize = 16;

PageCount failed(const QString& reason) {
    return {0, reason};
}

// The file as libtiff reads it: a seek only moves the position, and the first read that comes up
// short is remembered, which says where a damaged chain ends without parsing libtiff's messages.
struct Reader {
    FileSource& file;
    std::uint64_t position = 0;
    std::uint64_t directory = 0;  // the last absolute seek: in the chain walk, a directory
    bool cutShort = false;
    std::uint64_t cutShortDirectory = 0;
};

tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t count) {
    auto& reader = *static_cast<Reader*>(handle);
    const auto wanted = static_cast<std::uint64_t>(count);
    const std::uint64_t got = reader.file.read(reader.position, buffer, wanted);
    if (got < wanted && !reader.cutShort) {
        reader.cutShort = true;
        reader.cutShortDirectory = reader.directory;
    }
    reader.position += got;
    return static_cast<tmsize_t>(got);
}

tmsize_t writeProc(thandle_t, void*, tmsize_t) {
    return 0;
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    auto& reader = *static_cast<Reader*>(handle);
    switch (whence) {
        case SEEK_SET:
            reader.position = offset;
            reader.directory = offset;
            break;
        case SEEK_CUR:
            reader.position += offset;
            break;
        case SEEK_END:
            reader.position = reader.file.size() + offset;
            break;
        default:
            break;
    }
    return reader.position;
}

// The FileSource closes itself.
int closeProc(thandle_t) {
    return 0;
}

toff_t sizeProc(thandle_t handle) {
    return static_cast<Reader*>(handle)->file.size();
}

// Never mapped: a file that shrinks under a mapping kills the whole process with SIGBUS.
int mapProc(thandle_t, void**, toff_t*) {
    return 0;
}
void unmapProc(thandle_t, void*, toff_t) {}

// What libtiff reported through the handlers of one open file.
struct Messages {
    int errors = 0;
    int warnings = 0;
    QString firstError;

    void clear() { *this = {}; }
};

// Returning 1 tells libtiff the message is handled: its global handler (stderr) never runs.
int onError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
    auto& messages = *static_cast<Messages*>(user);
    if (messages.errors++ == 0) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        messages.firstError = QString::fromLocal8Bit(text);
    }
    return 1;
}

int onWarning(TIFF*, void* user, const char*, const char*, va_list) {
    ++static_cast<Messages*>(user)->warnings;
    return 1;
}

std::uint64_t readNumber(const unsigned char* p, int bytes, bool bigEndian) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[bigEndian ? i : bytes - 1 - i];
    return value;
}

// Returns why the file's header is not that of a TIFF file with pages, "" when it is.
QString checkHeader(FileSource& file) {
    unsigned char header[kBigHeaderSize];
    const std::uint64_t length = file.read(0, header, sizeof header);
    if (file.readErrno() != 0) return platform::systemReason(file.readErrno());
    const QString notTiff = QStringLiteral("not a TIFF file");
    if (length < 4) return notTiff;
    const bool bigEndian = header[0] == 'M' && header[1] == 'M';
    if (!bigEndian && !(header[0] == 'I' && header[1] == 'I')) return notTiff;
    const std::uint64_t version = readNumber(header + 2, 2, bigEndian);
    if (version != 42 && version != 43) return notTiff;
    const bool big = version == 43;
    if (length < (big ? kBigHeaderSize : kClassicHeaderSize)) {
        return QStringLiteral("the TIFF header is truncated");
    }
    // BigTIFF's offset size is 8, followed by two bytes of 0.
    if (big && readNumber(header + 4, 4, bigEndian) != (bigEndian ? 8u << 16 : 8u)) return notTiff;
    const std::uint64_t first =
        big ? readNumber(header + 8, 8, bigEndian) : readNumber(header + 4, 4, bigEndian);
    if (first == 0) return QStringLiteral("the file has no pages: its first directory offset is 0");
    if (first >= file.size()) {
        return QStringLiteral("the first directory offset %1 is outside the file (%2 bytes)")
            .arg(first)
            .arg(file.size());
    }
    return {};
}

// The reason for a chain walk that libtiff reported as an error.
QString chainFailure(const FileSource& file, const Reader& reader, const Messages& messages) {
    if (file.readErrno() != 0) return platform::systemReason(file.readErrno());
    if (!reader.cutShort) return messages.firstError;
    if (reader.cutShortDirectory >= file.size()) {
        return QStringLiteral(
                   "the directory chain points outside the file: offset %1, file size %2")
            .arg(reader.cutShortDirectory)
            .arg(file.size());
    }
    return QStringLiteral("the directory chain is truncated at offset %1 (file size %2)")
        .arg(reader.cutShortDirectory)
        .arg(file.size());
}

}  // namespace

PageCount countPages(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    FileSource file;
    if (QString reason = file.open(name.constData()); !reason.isEmpty()) return failed(reason);
    if (file.size() == 0) return failed(QStringLiteral("the file is empty"));
    if (QString reason = checkHeader(file); !reason.isEmpty()) return failed(reason);

    Messages messages;
    Reader reader{file};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return failed(platform::systemReason(ENOMEM));
    TIFFOpenOptionsSetErrorHandlerExtR(options, onError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, onWarning, &messages);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxSingleAllocation);
    // "h": the header only, no directory is read until asked; "m": no memory mapping.
    TIFF* tiff = TIFFClientOpenExt(name.constData(), "rhm", &reader, readProc, writeProc, seekProc,
                                   closeProc, sizeProc, mapProc, unmapProc, options);
    TIFFOpenOptionsFree(options);
    if (!tiff) {
        return failed(messages.firstError.isEmpty() ? QStringLiteral("not a TIFF file")
                                                    : messages.firstError);
    }

    // Opening read no tags, so whatever is reported from here on is about the chain itself:
    // an error means it breaks off, a warning that it loops back (libtiff then stops early).
    messages.clear();
    const tdir_t directories = TIFFNumberOfDirectories(tiff);
    TIFFClose(tiff);

    if (messages.errors > 0) return failed(chainFailure(file, reader, messages));
    if (messages.warnings > 0) {
        return failed(
            QStringLiteral("the directory chain loops back after %1 %2")
                .arg(directories)
                .arg(directories == 1 ? QStringLiteral("page") : QStringLiteral("pages")));
    }
    if (directories == 0) return failed(QStringLiteral("the file has no pages"));
    if (directories > static_cast<tdir_t>(std::numeric_limits<std::int32_t>::max())) {
        return failed(QStringLiteral("too many pages"));
    }
    return {static_cast<std::int32_t>(directories), {}};
}

}  // namespace imaging
