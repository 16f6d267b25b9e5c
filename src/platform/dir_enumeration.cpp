#include "platform/dir_enumeration.h"

#include "platform/error.h"

namespace platform {

// Placeholder until the enumeration lands.
struct DirEnumeration::Walk {};

DirEnumeration::DirEnumeration() : walk_(nullptr) {}
DirEnumeration::~DirEnumeration() { delete walk_; }

QString DirEnumeration::dir(const QString&, int) { return QString(); }
QString DirEnumeration::dir() { return QString(); }

bool matchesWildcard(const QString&, const QString&) { return false; }

}  // namespace platform
