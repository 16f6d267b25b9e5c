// A stand-in for the imaging component that fails exactly where a test wants it to, for tests of
// the code that talks to the component. Every call not chosen to fail is answered like the real
// component does: by the real one on real files, or from a function of the path without files.
#pragma once

#include <functional>
#include <map>
#include <utility>

#include "imaging/automation.h"

namespace testing_support {

class ScriptedImgAdmin : public imaging::Automation {
public:
    enum class Call {
        Load,           // put(ImageFile, path)
        ReadPageCount,  // get(PageCount)
        ReadImageFile,  // get(ImageFile)
    };

    // Loads real files with the real component.
    ScriptedImgAdmin();

    // Touches no file: every load takes its path and pagesOf(path) is its page count. pagesOf may
    // throw imaging::AutomationError to make the load of a chosen path fail.
    explicit ScriptedImgAdmin(std::function<std::int32_t(const QString& path)> pagesOf);

    // Makes the n-th call of that kind (counted from 1 over this object's life) throw
    // imaging::AutomationError(reason). A load that fails still takes the path and leaves 0
    // pages, as the real component does.
    void failAt(Call call, int n, const QString& reason = QStringLiteral("scripted failure"));

    // Returns how many calls of that kind were made, failed ones included.
    int calls(Call call) const;

    imaging::Variant get(imaging::DispId id) override;
    void put(imaging::DispId id, const imaging::Variant& value) override;

private:
    void count(Call call);

    std::function<std::int32_t(const QString&)> pagesOf_;
    std::map<std::pair<Call, int>, QString> failures_;
    std::map<Call, int> calls_;
    QString imageFile_;
    std::int32_t pageCount_ = 0;
};

}  // namespace testing_support
