// Feeds arbitrary bytes to the imaging component's load through a file. Whatever the bytes, the
// load ends with a page count or a reason: no crash, hang or leak, and the properties agree. And
// the count is right: an independent strict reader must agree on every input, both failing or
// both giving the same count; a disagreement aborts with both results.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include "imaging/img_admin.h"
#include "strict_reader.h"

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
    return 0;
}
