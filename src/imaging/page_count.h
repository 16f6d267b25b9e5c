// Counts the pages of a TIFF file with libtiff: the directories of its main IFD chain.
#pragma once

#include <cstdint>

#include <QString>

namespace imaging {

// The outcome of one count: a page count that is certain, or the reason there is none.
struct PageCount {
    std::int32_t pages = 0;  // more than 0 on success, 0 on failure
    QString failure;         // empty on success

    bool ok() const { return failure.isEmpty(); }
};

// Returns the number of pages of the TIFF file at path, or why it cannot be known for certain.
// Reads only the header and the directory chain, never pixel data; holds no file open after it
// returns, prints nothing and never throws for a bad file.
PageCount countPages(const QString& path);

}  // namespace imaging
