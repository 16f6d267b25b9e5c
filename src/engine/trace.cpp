/*
 * Builds the function that puts trace lines on standard error, and reads the environment switch
 * that asks for them.
 */
#include "engine/trace.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace engine {

CountPolicy::Trace traceToStandardError(std::string program) {
    return [program = std::move(program)](const std::string& line) {
        const std::string whole = program + ": " + line + "\n";
        const char* next = whole.data();
        std::size_t left = whole.size();
        while (left > 0) {
            // A write may take only part of the line: 10 of 30 bytes taken moves next on by 10 and
            // leaves 20 for another round.
            const ssize_t written = ::write(STDERR_FILENO, next, left);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return;  // the trace is no reason to stop a count
            next += written;
            left -= static_cast<std::size_t>(written);
        }
    };
}

bool traceAsked() {
    const char* value = std::getenv("ORVINTA_TRACE");
    return value && std::strcmp(value, "1") == 0;
}

}  // namespace engine
