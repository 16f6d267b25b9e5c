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
// from several threads at once.
QString systemReason(int errnum);

}  // namespace platform
