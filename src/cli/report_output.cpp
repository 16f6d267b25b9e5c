#include "cli/report_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "system/file_name.h"

namespace cli {

ReportOutput::ReportOutput(const std::optional<QString>& file) {
    if (!file) return;
    descriptor_ = ::open(platform::encodeFileName(*file).constData(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor_ < 0) failure_ = errno;
}

ReportOutput::~ReportOutput() {
    close();
}

int ReportOutput::close() {
    if (descriptor_ < 0) return 0;
    const int closed = ::close(descriptor_);
    descriptor_ = -1;
    // Whatever close says, the descriptor is gone (EINTR included, on Linux).
    return closed == 0 ? 0 : errno;
}

}  // namespace cli
