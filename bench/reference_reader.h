// The least work that counts the pages of a TIFF file: the floor the component is measured
// against. It opens the file, reads the header, follows the main chain with one positioned read
// of each directory's entry count and one of its entries and link, checks that each directory is
// an image (entries, ImageWidth and ImageLength), and closes the file; it checks nothing else.
#pragma once

#include <cstdint>

namespace bench {

// Returns the number of directories in the main chain of the file at path (in the file
// system's encoding), or -1 when it cannot be read to the chain's end.
std::int64_t referencePageCount(const char* path);

}  // namespace bench
