// The imaging admin component: loads a TIFF file given its path and reports its page count.
#pragma once

#include "imaging/automation.h"

namespace imaging {

class ImgAdmin : public Automation {
public:
    Variant get(DispId id) override;
    void put(DispId id, const Variant& value) override;

private:
    QString imageFile_;
    std::int32_t pageCount_ = 0;
};

}  // namespace imaging
