// What the program knows of itself: the folder of its executable, where its error log goes, and
// its title. A seam, so that tests point the error log at a folder of their own.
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

    // The folder that errors.txt goes into, in native separators; folder() unless the program is
    // an installed one.
    virtual QString errorLogFolder() const { return folder(); }

    // The caption of a message box that has no title of its own.
    virtual QString title() const = 0;
};

// Where the running program keeps its error log.
enum class ErrorLogPlace {
    BesideProgram,  // run from its build tree or a copied folder: the executable's folder
    PerUser,        // installed, in a folder the user cannot write: $XDG_STATE_HOME/orvinta
};

// The place this build was made for: PerUser when built with ORVINTA_INSTALLED (the Debian
// package, `cmake --install`), BesideProgram otherwise.
ErrorLogPlace builtErrorLogPlace();

// The running program, as QCoreApplication and the environment report it.
class RunningApplication : public ApplicationInfo {
public:
    explicit RunningApplication(ErrorLogPlace place = builtErrorLogPlace()) : place_(place) {}

    QString folder() const override;
    // For PerUser, $XDG_STATE_HOME/orvinta (by default ~/.local/state/orvinta, the home folder
    // written out), made with the user's access only when it is missing.
    QString errorLogFolder() const override;
    QString title() const override;

private:
    ErrorLogPlace place_;
};

}  // namespace platform
