/*
 * Owns one folder descriptor and the serial of its opening until it is closed or moved away. Both
 * opens first drop what was held, so a failed one leaves the object empty; a successful one takes
 * a new serial in opened(). Each release goes through close(), which inThreadTable_ steers to the
 * right descriptor table.
 */
#include "system/folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

#include "system/descriptor_wait.h"
#include "system/thread_descriptors.h"

namespace platform {

namespace {

// Relaxed increments suffice, since serials need only differ; the first is 1, keeping 0 for none.
std::atomic<std::uint64_t> lastSerial{0};

}  // namespace

Folder::Folder(Folder&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      serial_(std::exchange(other.serial_, 0)),
      inThreadTable_(other.inThreadTable_) {}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        // Must precede the copies: it closes by the old flag, then resets all three fields.
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
        serial_ = std::exchange(other.serial_, 0);
        inThreadTable_ = other.inThreadTable_;
    }
    return *this;
}

Folder Folder::inThreadTable(int descriptor) {
    Folder folder;
    folder.descriptor_ = descriptor;
    folder.inThreadTable_ = true;
    folder.opened();
    return folder;
}

void Folder::opened() {
    if (descriptor_ >= 0) serial_ = lastSerial.fetch_add(1, std::memory_order_relaxed) + 1;
}

Folder::~Folder() {
    close();
}

int Folder::open(const QByteArray& path) {
    close();
    closeLeftInProcessTable();
    descriptor_ = openWaitingForDescriptors(
        [&] { return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (descriptor_ < 0) return errno;
    opened();
    return 0;
}

int Folder::openIn(const Folder& parent, const QByteArray& name) {
    // parent must be another object, as this resets descriptor_ before openat reads the parent's.
    close();
    descriptor_ = openWaitingForDescriptors([&] {
        return ::openat(parent.descriptor(), name.constData(),
                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    });
    if (descriptor_ < 0) return errno;
    opened();
    return 0;
}

void Folder::close() {
    if (descriptor_ >= 0) {
        if (inThreadTable_) {
            ::close(descriptor_);
        } else {
            // Its last holder may be a worker with a table of its own.
            closeInProcessTable(descriptor_);
        }
    }
    descriptor_ = -1;
    serial_ = 0;
    // The opens never set this flag, so a stale true would misdirect their descriptor's close.
    inThreadTable_ = false;
}

}  // namespace platform
