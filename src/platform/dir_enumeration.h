// The directory enumeration: a walk over the names in one folder that match a wildcard pattern.
// dir(pattern, attributes) starts a walk and returns the first name; dir() returns the next one.
#pragma once

#include <QString>

namespace platform {

// Attribute mask: normal files only. Never a directory, a hidden entry (a name beginning with
// "."), a FIFO, socket or device, or a link that leads to none of these.
inline constexpr int kNormalFiles = 0;

class DirEnumeration {
public:
    DirEnumeration();
    ~DirEnumeration();
    DirEnumeration(const DirEnumeration&) = delete;
    DirEnumeration& operator=(const DirEnumeration&) = delete;

    // Starts a new walk over the folder part of pattern (the current folder when it has none) and
    // returns the first bare name that matches its last part, or "" when none does. Names come
    // sorted without regard to letter case. Throws platform::Error, with the folder and the
    // system's reason, when the folder cannot be read.
    QString dir(const QString& pattern, int attributes);

    // Returns the next name of the walk, or "" at its end and after it. Throws platform::Error
    // when no walk was started.
    QString dir();

private:
    struct Walk;
    Walk* walk_;
};

// Whether a bare name matches a wildcard pattern as Windows matches it: "*" any run of
// characters, "?" any one, letter case ignored, and a pattern whose extension has three
// characters also matching longer extensions that begin with them ("*.tif" matches "a.TIFF").
bool matchesWildcard(const QString& name, const QString& pattern);

}  // namespace platform
