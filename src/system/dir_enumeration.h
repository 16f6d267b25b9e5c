// The directory enumeration: a walk over the names in one folder that match a wildcard pattern.
// dir(pattern, attributes) starts a walk and returns the first name; dir() returns the next one.
#pragma once

#include <memory>

#include <QString>

namespace platform {

class Folder;
class FolderListing;

// Attribute mask: normal files only. Never a directory, a hidden entry (a name beginning with
// "."), a FIFO, socket or device, or a link that leads to none of these.
inline constexpr int kNormalFiles = 0;

// Virtual, so that the window can start counting a walk's files ahead with each walk, and a test
// can change the folder between two walks of a run.
class DirEnumeration {
public:
    DirEnumeration();
    virtual ~DirEnumeration();
    DirEnumeration(const DirEnumeration&) = delete;
    DirEnumeration& operator=(const DirEnumeration&) = delete;

    // Starts a new walk, ending the one before, and returns its first name, or "" when none
    // matches. The pattern's part after its last separator ("/"; on Windows "\" too) is the
    // wildcard, the part up to it the folder: none means the current folder, "/*.tif" the root.
    // The folder is read once, here; the walk returns the bare names that matched, sorted as NTFS
    // orders a folder (letters upper-cased, so "_" follows "Z"), names that differ only in case
    // by their bytes. attributes must be kNormalFiles. Throws platform::Error with the folder and
    // the system's reason when the folder cannot be read, and "Invalid procedure call or
    // argument" for any other mask; either way no walk is left.
    virtual QString dir(const QString& pattern, int attributes);

    // Returns the next name of the walk, or "" at its end and after it. Throws platform::Error
    // "Invalid procedure call or argument" when no walk was started.
    virtual QString dir();

    // Ends the walk under way, as if its last name had been returned: dir() then returns "".
    void endWalk();

    // The open folder of the walk under way, when folder names it as the walk's pattern did
    // (separators at the end aside; "" for the current folder); none when the walk has ended or
    // is of another folder. The files of a walk are looked up in the folder whose names it read,
    // and it stays open only while the walk lasts, so nothing holds the folder between runs.
    std::shared_ptr<const Folder> walkFolder(const QString& folder) const;

    // The listing of the walk under way, all its names in the walk's order (index 0: the one
    // that dir(pattern, attributes) returned); none once it has ended, or without one. Moves
    // nothing: it gives the names ahead of the walk, to count them ahead.
    std::shared_ptr<const FolderListing> listing() const;

private:
    struct Walk;
    std::unique_ptr<Walk> walk_;
};

}  // namespace platform
