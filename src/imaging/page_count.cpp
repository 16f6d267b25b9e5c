#include "imaging/page_count.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include <QFile>

#include <tiffio.h>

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

// The open file as libtiff sees it. Reads are positioned (pread), so a seek costs no system call;
// the header that the count already read is served from memory. It remembers the first read
// that came up short, which says where a damaged chain ends, without parsing libtiff's messages.
struct Source {
    int fd = -1;
    std::uint64_t size = 0;
    std::uint64_t position = 0;
    std::uint64_t directory = 0;  // the last absolute seek: the start of a directory
    unsigned char header[kBigHeaderSize] = {};
    std::size_t headerSize = 0;

    bool cutShort = false;
    std::uint64_t cutShortDirectory = 0;
    int readErrno = 0;

    ~Source() {
        if (fd >= 0) ::close(fd);
    }
};

tmsize_t readSource(thandle_t handle, void* buffer, tmsize_t count) {
    auto& source = *static_cast<Source*>(handle);
    const auto wanted = static_cast<std::uint64_t>(count);
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::uint64_t done = 0;
    if (source.position < source.headerSize && wanted <= source.headerSize - source.position) {
        std::memcpy(bytes, source.header + source.position, wanted);
        done = wanted;
    }
    // Past the size there is nothing to read, and pread's signed offset must never overflow.
    while (done < wanted && source.position < source.size && done < source.size - source.position) {
        const std::uint64_t ask = std::min(wanted - done, source.size - source.position - done);
        const ssize_t got =
            ::pread(source.fd, bytes + done, ask, static_cast<off_t>(source.position + done));
        if (got > 0) {
            done += static_cast<std::uint64_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            if (got < 0 && source.readErrno == 0) source.readErrno = errno;
            break;
        }
    }
    if (done < wanted && !source.cutShort) {
        source.cutShort = true;
        source.cutShortDirectory = source.directory;
    }
    source.position += done;
    return static_cast<tmsize_t>(done);
}

tmsize_t writeSource(thandle_t, void*, tmsize_t) {
    return 0;
}

toff_t seekSource(thandle_t handle, toff_t offset, int whence) {
    auto& source = *static_cast<Source*>(handle);
    switch (whence) {
        case SEEK_SET:
            source.position = offset;
            source.directory = offset;
            break;
        case SEEK_CUR:
            source.position += offset;
            break;
        case SEEK_END:
            source.position = source.size + offset;
            break;
        default:
            break;
    }
    return source.position;
}

int closeSource(thandle_t) {
    return 0;
}  // the Source closes its descriptor itself
toff_t sizeOfSource(thandle_t handle) {
    return static_cast<Source*>(handle)->size;
}
int mapSource(thandle_t, void**, toff_t*) {
    return 0;
}  // never mapped: a file that shrinks
void unmapSource(thandle_t, void*, toff_t) {}  // under a mapping kills the process

// What libtiff reported through the handlers of one open file.
struct Messages {
    int errors = 0;
    int warnings = 0;
    QString firstError;

    void clear() { *this = {}; }
};

QString formatMessage(const char* format, va_list arguments) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    return QString::fromLocal8Bit(text);
}

// Returning 1 tells libtiff the message is handled: its global handler (stderr) never runs.
int onError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
    auto& messages = *static_cast<Messages*>(user);
    if (messages.errors++ == 0) messages.firstError = formatMessage(format, arguments);
    return 1;
}

int onWarning(TIFF*, void* user, const char*, const char*, va_list) {
    ++static_cast<Messages*>(user)->warnings;
    return 1;
}

std::uint16_t read16(const unsigned char* p, bool bigEndian) {
    return bigEndian ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
                     : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}

std::uint64_t readUnsigned(const unsigned char* p, int bytes, bool bigEndian) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[bigEndian ? i : bytes - 1 - i];
    return value;
}

// Checks the header that the source holds; returns the reason when it is not a usable TIFF one.
QString checkHeader(const Source& source) {
    const QString notTiff = QStringLiteral("not a TIFF file");
    if (source.headerSize < 4) return notTiff;
    const unsigned char* h = source.header;
    const bool bigEndian = h[0] == 'M' && h[1] == 'M';
    if (!bigEndian && !(h[0] == 'I' && h[1] == 'I')) return notTiff;
    const std::uint16_t version = read16(h + 2, bigEndian);
    if (version != 42 && version != 43) return notTiff;
    const bool big = version == 43;
    if (source.headerSize < (big ? kBigHeaderSize : kClassicHeaderSize)) {
        return QStringLiteral("the TIFF header is truncated");
    }
    if (big && (read16(h + 4, bigEndian) != 8 || read16(h + 6, bigEndian) != 0)) return notTiff;
    const std::uint64_t first =
        big ? readUnsigned(h + 8, 8, bigEndian) : readUnsigned(h + 4, 4, bigEndian);
    if (first == 0) return QStringLiteral("the file has no pages: its first directory offset is 0");
    if (first >= source.size) {
        return QStringLiteral("the first directory offset %1 is outside the file (%2 bytes)")
            .arg(first)
            .arg(source.size);
    }
    return {};
}

// The reason for a chain walk that libtiff reported as an error.
QString chainFailure(const Source& source, const Messages& messages) {
    if (source.readErrno != 0) return platform::systemReason(source.readErrno);
    if (source.cutShort) {
        if (source.cutShortDirectory >= source.size) {
            return QStringLiteral(
                       "the directory chain points outside the file: offset %1, file size %2")
                .arg(source.cutShortDirectory)
                .arg(source.size);
        }
        return QStringLiteral("the directory chain is truncated at offset %1 (file size %2)")
            .arg(source.cutShortDirectory)
            .arg(source.size);
    }
    return messages.firstError;
}

}  // namespace

PageCount countPages(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    // Checked before opening: opening a FIFO would wait for a writer forever.
    if (::stat(name.constData(), &status) != 0) return failed(platform::systemReason(errno));
    if (!S_ISREG(status.st_mode)) return failed(QStringLiteral("not a regular file"));

    Source source;
    // O_NONBLOCK in case the name was swapped for a FIFO since the check.
    source.fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (source.fd < 0) return failed(platform::systemReason(errno));
    if (::fstat(source.fd, &status) != 0) return failed(platform::systemReason(errno));
    if (!S_ISREG(status.st_mode)) return failed(QStringLiteral("not a regular file"));
    if (status.st_size == 0) return failed(QStringLiteral("the file is empty"));
    source.size = static_cast<std::uint64_t>(status.st_size);

    ssize_t got;
    do {
        got = ::pread(source.fd, source.header, sizeof source.header, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return failed(platform::systemReason(errno));
    source.headerSize = static_cast<std::size_t>(got);
    if (QString reason = checkHeader(source); !reason.isEmpty()) return failed(reason);

    Messages messages;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return failed(platform::systemReason(ENOMEM));
    TIFFOpenOptionsSetErrorHandlerExtR(options, onError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, onWarning, &messages);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxSingleAllocation);
    // "h": the header only, no directory is read until asked; "m": no memory mapping.
    TIFF* tiff =
        TIFFClientOpenExt(name.constData(), "rhm", &source, readSource, writeSource, seekSource,
                          closeSource, sizeOfSource, mapSource, unmapSource, options);
    TIFFOpenOptionsFree(options);
    if (!tiff) {
        return failed(messages.firstError.isEmpty() ? QStringLiteral("not a TIFF file")
                                                    : messages.firstError);
    }

    // Opening reads no tags, so anything reported from here on is about the chain itself:
    // an error means it breaks off, a warning that it loops back (libtiff then stops early).
    messages.clear();
    const tdir_t directories = TIFFNumberOfDirectories(tiff);
    TIFFClose(tiff);

    if (messages.errors > 0) return failed(chainFailure(source, messages));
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
