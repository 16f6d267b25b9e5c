// A home and XDG folders of the test program's own, so that nothing a test starts (a dialog, the
// window, an installed program's log) writes into the real user's home.
#pragma once

#include <QTemporaryDir>

namespace testing_support {

class PrivateHome {
public:
    // Points HOME, the XDG folders and, where unset, XDG_RUNTIME_DIR at folders of its own.
    PrivateHome();
    bool isValid() const { return home_.isValid(); }

private:
    QTemporaryDir home_;
    QTemporaryDir runtimeDir_;
};

}  // namespace testing_support
