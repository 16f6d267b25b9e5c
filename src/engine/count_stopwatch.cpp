#include "engine/count_stopwatch.h"

namespace engine {

CountStopwatch::CountStopwatch()
    : begin_(std::chrono::steady_clock::now()), thread_(platform::threadTimes()) {}

CountTime CountStopwatch::elapsed() const {
    const platform::ThreadTimes now = platform::threadTimes();
    return {std::chrono::steady_clock::now() - begin_, now.processor - thread_.processor,
            now.waits > thread_.waits};
}

}  // namespace engine
