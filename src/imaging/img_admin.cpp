#include "imaging/img_admin.h"

namespace imaging {

// Placeholder until the libtiff engine lands.
Variant ImgAdmin::get(DispId id) {
    if (id == DispId::ImageFile) return imageFile_;
    return pageCount_;
}

void ImgAdmin::put(DispId, const Variant& value) {
    imageFile_ = toText(value);
    throw AutomationError(QStringLiteral("not implemented"));
}

}  // namespace imaging
