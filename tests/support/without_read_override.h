// Lets a test see a permission failure even when it runs as root, as CI does.
#pragma once

#include <functional>

namespace testing_support {

// Runs body on a thread of its own without the capabilities that let root read any file or
// folder (a process that is not root has none to lose). Returns false, without running body,
// when the system does not let the thread drop them.
bool runWithoutReadOverride(const std::function<void()>& body);

}  // namespace testing_support
