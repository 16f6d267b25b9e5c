// An imaging component for tests: it opens no file, answers page counts from a table by path,
// and fails exactly where a test tells it to, so that any statement of a count run can fail.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "imaging/automation.h"

namespace testing_support {

class ScriptedComponent : public imaging::Automation {
public:
    // The files it takes, by path, and the page count of each: an integer, or a text that does
    // not convert. A load of any other path fails.
    std::map<QString, imaging::Variant> pages;
    // The page count of this path cannot be read.
    QString failPageCountOf;
    // The n-th read of the image file (counting from 1, every read) fails; 0: none does.
    int failImageFileRead = 0;
    // Runs at every load, before it succeeds or fails.
    std::function<void(const QString& path)> onLoad;

    // What happened: every path handed to a load.
    std::vector<QString> loads;

    imaging::Variant get(imaging::DispId id) override {
        if (id == imaging::DispId::ImageFile) {
            if (++imageFileReads_ == failImageFileRead)
                throw imaging::AutomationError(QStringLiteral("Image file not available"));
            return imageFile_;
        }
        if (!failPageCountOf.isNull() && imageFile_ == failPageCountOf)
            throw imaging::AutomationError(QStringLiteral("Page count not available"));
        return pageCount_;
    }

    // Like a component that keeps the path it was given even when it cannot take the file, and
    // then has no pages.
    void put(imaging::DispId id, const imaging::Variant& value) override {
        if (id != imaging::DispId::ImageFile)
            throw imaging::AutomationError(QStringLiteral("Property is read-only"));
        const QString path = imaging::toText(value);
        loads.push_back(path);
        if (onLoad) onLoad(path);
        imageFile_ = path;
        const auto file = pages.find(path);
        if (file == pages.end()) {
            pageCount_ = 0;
            throw imaging::AutomationError(QStringLiteral("Cannot open ") + path);
        }
        pageCount_ = file->second;
    }

private:
    int imageFileReads_ = 0;
    QString imageFile_;
    imaging::Variant pageCount_ = 0;
};

}  // namespace testing_support
