#include "imaging/img_admin.h"

#include "imaging/page_count.h"

namespace imaging {

namespace {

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

    // The attempted path and no pages until the count succeeds: a failed file then names itself
    // in the error log and adds nothing, never the previous file's pages, to a run's total.
    imageFile_ = *path;
    pageCount_ = 0;
    const PageCount count = countPages(imageFile_);
    if (!count.ok()) throw AutomationError(count.failure);
    pageCount_ = count.pages;
}

}  // namespace imaging
