// An independent strict reader of a TIFF file's main chain, for the fuzzer's oracle: written from
// the format and the component's rules alone, with no libtiff and none of the component's code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace fuzz {

// Returns the number of pages of the whole file in data, or nothing when the file has no certain
// page count. A page is an image of the main chain that is not marked as a reduced-resolution
// copy or a mask: NewSubfileType (254) with bit 0 or 2 set, or SubfileType (255) of 2, each the
// first entry of its tag holding one unsigned integer (BYTE, SHORT, LONG, or LONG8 in BigTIFF);
// a file of marked images only has one page. No certain count: not a classic TIFF or BigTIFF header
// (BigTIFF's offset size 8, then 0), a first directory offset of 0 or outside the file, a directory
// or link that does not lie wholly within the file, a chain that comes back to a directory, a
// BigTIFF directory of more than 65,535 entries, or a directory that is not an image (no entries,
// or no ImageWidth or ImageLength that each hold, in their first entry, one unsigned integer other
// than 0).
std::optional<std::int64_t> strictPageCount(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
