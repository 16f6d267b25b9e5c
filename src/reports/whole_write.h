// Writes bytes to an open descriptor (standard output, a pipe) to their end.
#pragma once

#include <cstddef>

#include <QString>

namespace cli {

// Writes all size bytes of data to descriptor, going on after a short or an interrupted write.
// Returns 0, or the errno value that stopped it (EPIPE: the reader has gone). Nothing else
// writes between the parts, so a line written with one call reaches a pipe's reader whole.
int writeWhole(int descriptor, const char* data, std::size_t size);

// Writes rows (whole lines) as writeWhole does, whole or not at all where that can be had: when
// the write stops part way (a full disk) on a regular file, what it wrote is cut off again, so
// the file still ends with a whole row. On a pipe or a terminal what went out stays; the caller
// then writes nothing more. Returns 0 or the errno value that stopped it.
int writeRows(int descriptor, const char* data, std::size_t size);

// Why a report could not be written out (a write or the close of its file failed for the errno
// value failure), as orvinta-count says it: "write error: No space left on device".
QString writeError(int failure);

}  // namespace cli
