#include "imaging/page_count.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <variant>

#include <tiffio.h>

#include "imaging/directory_check.h"
#include "imaging/file_source.h"
#include "imaging/page_decode.h"
#include "imaging/page_extents.h"
#include "imaging/tiff_client.h"
#include "imaging/tiff_header.h"
#include "system/error.h"

namespace imaging {

namespace {

// libtiff reads nothing large while it walks the chain; a damaged file must never make it try.
constexpr tmsize_t kMaxSingleAllocation = 16 * 1024 * 1024;

// The file as libtiff reads it: a seek only moves the position, and the first read that comes up
// short is remembered, which says where a damaged chain ends without parsing libtiff's messages.
// Every read is also shown to the directory check, which so learns where the walk has come.
struct Reader {
    FileSource& file;
    DirectoryCheck& check;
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
    reader.check.readAt(reader.position);
    reader.position += got;
    return static_cast<tmsize_t>(got);
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    auto& reader = *static_cast<Reader*>(handle);
    reader.position = positionAfterSeek(reader.position, reader.file.size(), offset, whence);
    if (whence == SEEK_SET) reader.directory = offset;
    return reader.position;
}

toff_t sizeProc(thandle_t handle) {
    return static_cast<Reader*>(handle)->file.size();
}

// What libtiff reported through the handlers of one open file.
struct Messages {
    int errors = 0;
    int warnings = 0;
    QString firstError;

    void clear() { *this = {}; }
};

// Returning 1 tells libtiff the message is handled: its global handler (stderr) never runs.
int onError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
    const int errorOnEntry = errno;
    auto& messages = *static_cast<Messages*>(user);
    if (messages.errors++ == 0)
        messages.firstError = libtiffMessage(format, arguments, errorOnEntry);
    return 1;
}

int onWarning(TIFF*, void* user, const char*, const char*, va_list) {
    ++static_cast<Messages*>(user)->warnings;
    return 1;
}

// The reason for a chain walk that libtiff reported as an error.
QString chainFailure(const FileSource& file, const Reader& reader, const Messages& messages) {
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

// The directories of an open file whose header has been checked, each checked by check as the
// walk reaches it (with extents, its strips or tiles too).
std::variant<std::int32_t, QString> countDirectories(FileSource& file, const QByteArray& name,
                                                     DirectoryCheck& check, PageExtents* extents) {
    Messages messages;
    Reader reader{file, check};
    const OpenOptions options = openOptions(onError, onWarning, &messages, kMaxSingleAllocation);
    if (!options) return platform::systemReason(ENOMEM);
    // "h": the header only, no directory is read until asked; "m": no memory mapping.
    const Tiff tiff(TIFFClientOpenExt(name.constData(), "rhm", &reader, readProc, writeNothing,
                                      seekProc, closeNothing, sizeProc, mapNothing, unmapNothing,
                                      options.get()));
    if (!tiff) {
        return messages.firstError.isEmpty() ? QStringLiteral("not a TIFF file")
                                             : messages.firstError;
    }

    // No case needs it today (a header that readTiffHeader accepted opens without a message): it
    // keeps whatever a libtiff version reports at the open from passing for the walk's messages.
    // From here on an error means the chain breaks off, a warning that it loops back.
    messages.clear();
    const tdir_t directories = TIFFNumberOfDirectories(tiff.get());

    if (file.readErrno() != 0) return platform::systemReason(file.readErrno());
    if (check.damage()) return *check.damage();
    if (messages.errors > 0) return chainFailure(file, reader, messages);
    if (messages.warnings > 0) {
        return QStringLiteral("the directory chain loops back after %1 %2")
            .arg(directories)
            .arg(directories == 1 ? QStringLiteral("page") : QStringLiteral("pages"));
    }
    if (directories == 0) return QStringLiteral("the file has no pages");
    // Every directory that libtiff counted must have been checked as a page.
    if (check.checked() != static_cast<std::int64_t>(directories)) {
        return QStringLiteral("directory %1 of %2 could not be checked")
            .arg(check.checked() + 1)
            .arg(directories);
    }
    if (directories > static_cast<tdir_t>(std::numeric_limits<std::int32_t>::max())) {
        return QStringLiteral("too many pages");
    }
    if (extents && extents->damage()) return *extents->damage();
    return static_cast<std::int32_t>(directories);
}

}  // namespace

PageCount countPagesIn(const platform::Folder& folder, const QByteArray& bytes, Check check,
                       const DecodeLimits& limits, const platform::FileOpener& opener,
                       Detail detail) {
    FileSource file;
    if (auto reason = file.open(folder, bytes, opener))
        return PageCount::failed(*reason, file.identity(), file.openError());
    const platform::FileIdentity& identity = file.identity();
    if (file.size() == 0) return PageCount::failed(QStringLiteral("the file is empty"), identity);
    TiffHeader header;
    if (auto reason = readTiffHeader(file, header))
        return PageCount::failed(*reason, identity, file.readErrno());

    std::optional<PageExtents> extents;
    if (check != Check::Count) extents.emplace(file, header);
    std::vector<ImageFacts> images;
    DirectoryCheck directoryCheck(file, header, extents ? &*extents : nullptr,
                                  detail == Detail::Images ? &images : nullptr);
    const auto directories =
        countDirectories(file, bytes, directoryCheck, extents ? &*extents : nullptr);
    if (const auto* reason = std::get_if<QString>(&directories)) {
        return PageCount::failed(*reason, identity, file.readErrno());
    }
    const std::int32_t counted = std::get<std::int32_t>(directories);
    CheckNotes notes;
    if (extents) notes.emptyBlocks = extents->emptyBlocks();
    if (check == Check::Decode) {
        if (auto reason = decodePages(file, bytes, counted, limits, &notes.notChecked)) {
            return PageCount::failed(*reason, identity);
        }
    }
    const auto pages = static_cast<std::int32_t>(directoryCheck.pages());
    // The chain's images that are no pages and those its SubIFDs hold, as many as the figure
    // can give.
    const std::int64_t otherImages =
        std::min<std::int64_t>(std::int64_t{counted} - pages + directoryCheck.subImages(),
                               std::numeric_limits<std::int32_t>::max());
    return PageCount::counted(pages, identity, notes.notChecked ? Check::Extents : check,
                              static_cast<std::int32_t>(otherImages), std::move(images),
                              std::move(notes));
}

}  // namespace imaging
