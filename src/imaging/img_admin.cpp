#include "imaging/img_admin.h"

#include "imaging/page_count.h"
#include "system/error.h"
#include "system/file_name.h"
#include "system/folder.h"
#include "system/path_text.h"

namespace imaging {

namespace {

// Counts the file at path: its name is looked up in its folder, so that a file counts however
// long its full path is, as long as its folder can be opened.
PageCount countPagesAt(const QString& path, const FolderLookup& folders) {
    const platform::PathParts parts = platform::splitPath(path);
    const QByteArray name = platform::encodeFileName(parts.name);
    if (folders) {
        if (const auto folder = folders(parts.folder)) return countPagesIn(*folder, name);
    }
    platform::Folder folder;
    const QByteArray folderPath =
        parts.folder.isEmpty() ? QByteArrayLiteral(".") : platform::encodeFileName(parts.folder);
    if (const int failure = folder.open(folderPath); failure != 0)
        return PageCount::failed(platform::systemReason(failure));
    return countPagesIn(folder, name);
}

[[noreturn]] void unknownProperty(DispId id) {
    throw AutomationError(
        QStringLiteral("the component has no property %1").arg(static_cast<int>(id)));
}

}  // namespace

Variant ImgAdmin::get(DispId id) {
    switch (id) {
        case DispId::ImageFile:
            return imageFile_;
        case DispId::PageCount:
            return pageCount_;
    }
    unknownProperty(id);
}

void ImgAdmin::put(DispId id, const Variant& value) {
    if (id == DispId::PageCount)
        throw AutomationError(QStringLiteral("the page count is read only"));
    if (id != DispId::ImageFile) unknownProperty(id);
    const auto* path = std::get_if<QString>(&value);
    if (!path) throw AutomationError(QStringLiteral("Type mismatch"));

    load(*path, countPagesAt(*path, folders_));
}

void ImgAdmin::load(const QString& path, const PageCount& count) {
    // The attempted path and no pages until the count succeeds: a failed file then names itself
    // in the error log and adds nothing, never the previous file's pages, to a run's total.
    imageFile_ = path;
    pageCount_ = 0;
    if (!count.ok()) throw AutomationError(*count.failure());
    pageCount_ = count.pages();
}

}  // namespace imaging
