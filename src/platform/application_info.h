// What the program knows of itself: the folder of its executable and its title. A seam, so that
// tests point the error log at a folder of their own.
#pragma once

#include <utility>

#include <QString>

namespace platform {

class ApplicationInfo {
public:
    virtual ~ApplicationInfo() = default;

    // The folder that holds the executable, in native separators, without a trailing separator
    // except at the root.
    virtual QString folder() const = 0;

    // The caption of a message box that has no title of its own.
    virtual QString title() const = 0;
};

// The running program, as QCoreApplication reports it.
class RunningApplication : public ApplicationInfo {
public:
    QString folder() const override;
    QString title() const override;
};

// A fixed folder and title, for tests and tools.
class FixedApplicationInfo : public ApplicationInfo {
public:
    explicit FixedApplicationInfo(QString folder, QString title = QStringLiteral("Orvinta"))
        : folder_(std::move(folder)), title_(std::move(title)) {}

    QString folder() const override { return folder_; }
    QString title() const override { return title_; }

private:
    QString folder_;
    QString title_;
};

}  // namespace platform
