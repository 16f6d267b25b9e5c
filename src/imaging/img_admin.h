// The imaging admin component: loads a TIFF file given its path and reports its page count.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "imaging/automation.h"
#include "imaging/page_count.h"

namespace platform {
class Folder;
}  // namespace platform

namespace imaging {

// Gives the open folder of the given path (as the text before a file's name), or none. The
// component then looks the file up there instead of opening the folder for every file.
using FolderLookup = std::function<std::shared_ptr<const platform::Folder>(const QString& folder)>;

// Two properties: ImageFile (text; writing it loads that file) and PageCount (read only).
// The component keeps the last image it was given from one call to the next, but no open file.
class ImgAdmin : public Automation {
public:
    // folders, when given, supplies folders that are open already (those of a directory walk).
    explicit ImgAdmin(FolderLookup folders = {}) : folders_(std::move(folders)) {}

    // Returns the path of the last load (also when it failed) or its page count (0 after a
    // failed load); throws AutomationError for any other dispatch identifier.
    Variant get(DispId id) override;

    // Loads the file whose path is the text value: counts its pages and closes it again. Throws
    // AutomationError with the reason when the file has no certain page count, when the value
    // is not a text, or for any other dispatch identifier.
    void put(DispId id, const Variant& value) override;

    // Loads the file at path as count found it, made elsewhere (ahead of the load, say): the
    // properties then read as a put of path that counted count gives them, and a failed count
    // throws AutomationError with its reason.
    void load(const QString& path, const PageCount& count);

private:
    FolderLookup folders_;
    QString imageFile_;
    std::int32_t pageCount_ = 0;
};

}  // namespace imaging
