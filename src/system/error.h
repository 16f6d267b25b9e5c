// Failures of the platform layer and of the components above it, each with a reason a person
// can read.
#pragma once

#include <stdexcept>

#include <QString>

namespace platform {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& reason)
        : std::runtime_error(reason.toStdString()), reason_(reason) {}

    const QString& reason() const noexcept { return reason_; }

private:
    QString reason_;
};

// Returns the system's own text for an errno value ("No such file or directory"); safe to call
// from several threads at once. ENOMEM is notEnoughMemory(), which tells of no damage.
QString systemReason(int errnum);

// The reason of a file or folder that could not be read for want of memory: "not enough
// memory". Made once, so that telling it allocates nothing.
const QString& notEnoughMemory();

// Whether reason is that one, or ends with it after the part of the file it was at: the count
// was then not whole for want of the system.
bool isNotEnoughMemory(const QString& reason);

}  // namespace platform
