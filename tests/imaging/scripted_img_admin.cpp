/*
 * Counts loads and property reads by kind and throws at the chosen ones, otherwise answering from
 * the state the last load left. put() stores the path and pagesOf_ turns it into a page count,
 * which get() then returns. Both pass through count(), which alone decides whether a scripted
 * failure is due. A failure must be scripted before the call it aims at, since the counts only
 * rise.
 */
#include "imaging/scripted_img_admin.h"

#include "imaging/img_admin.h"

namespace testing_support {

using imaging::AutomationError;
using imaging::DispId;
using imaging::Variant;

ScriptedImgAdmin::ScriptedImgAdmin()
    : pagesOf_([](const QString& path) {
          // A new component for every load, so no state carries over between paths.
          imaging::ImgAdmin real;
          real.put(DispId::ImageFile, path);
          return imaging::toInt32(real.get(DispId::PageCount));
      }) {}

ScriptedImgAdmin::ScriptedImgAdmin(std::function<std::int32_t(const QString& path)> pagesOf)
    : pagesOf_(std::move(pagesOf)) {}

void ScriptedImgAdmin::failAt(Call call, int n, const QString& reason) {
    failures_[{call, n}] = reason;
}

int ScriptedImgAdmin::calls(Call call) const {
    const auto found = calls_.find(call);
    return found == calls_.end() ? 0 : found->second;
}

void ScriptedImgAdmin::count(Call call) {
    // Counted before the throw, so a failed call uses up its number.
    const int n = ++calls_[call];
    if (const auto failure = failures_.find({call, n}); failure != failures_.end()) {
        throw AutomationError(failure->second);
    }
}

Variant ScriptedImgAdmin::get(DispId id) {
    switch (id) {
        case DispId::ImageFile:
            count(Call::ReadImageFile);
            return imageFile_;
        case DispId::PageCount:
            count(Call::ReadPageCount);
            return pageCount_;
    }
    throw AutomationError(
        QStringLiteral("the component has no property %1").arg(static_cast<int>(id)));
}

void ScriptedImgAdmin::put(DispId id, const Variant& value) {
    if (id == DispId::PageCount)
        throw AutomationError(QStringLiteral("the page count is read only"));
    if (id != DispId::ImageFile) {
        throw AutomationError(
            QStringLiteral("the component has no property %1").arg(static_cast<int>(id)));
    }
    const auto* path = std::get_if<QString>(&value);
    if (!path) throw AutomationError(QStringLiteral("Type mismatch"));
    // These change before anything below can throw: a failed load keeps the new path with 0 pages.
    imageFile_ = *path;
    pageCount_ = 0;
    count(Call::Load);
    pageCount_ = pagesOf_(imageFile_);
}

}  // namespace testing_support
