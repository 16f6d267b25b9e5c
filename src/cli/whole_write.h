// Writes bytes to an open descriptor (standard output, a pipe) to their end.
#pragma once

#include <cstddef>

namespace cli {

// Writes all size bytes of data to descriptor, going on after a short or an interrupted write.
// Returns 0, or the errno value that stopped it (EPIPE: the reader has gone). Nothing else
// writes between the parts, so a line written with one call reaches a pipe's reader whole. A
// closed pipe never raises SIGPIPE for the program.
int writeWhole(int descriptor, const char* data, std::size_t size);

}  // namespace cli
