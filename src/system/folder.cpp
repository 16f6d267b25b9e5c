/*
 * Owns one directory descriptor, passing it on by move and closing it on reopening or destruction.
 * Opens go through the wait for free descriptors, and each close wakes those waiting.
 */
#include "system/folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "system/descriptor_wait.h"

namespace platform {

Folder::Folder(Folder&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

Folder::~Folder() {
    close();
}

int Folder::open(const QByteArray& path) {
    close();
    descriptor_ = openWaitingForDescriptors(
        [&] { return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    // errno still holds the reason, as the waiting open restores it before returning.
    return descriptor_ < 0 ? errno : 0;
}

int Folder::openIn(const Folder& parent, const QByteArray& name) {
    close();
    descriptor_ = openWaitingForDescriptors([&] {
        return ::openat(parent.descriptor(), name.constData(),
                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    });
    return descriptor_ < 0 ? errno : 0;
}

void Folder::close() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        // Comes after the close, so that a woken open can find the descriptor free.
        descriptorReleased();
    }
    descriptor_ = -1;
}

}  // namespace platform
