// An open refused for want of descriptors waits for the program to let one go, and a release
// that comes while it is being refused is never missed.
#include "system/descriptor_wait.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <future>

#include <gtest/gtest.h>

namespace {

using platform::descriptorReleased;
using platform::openWaitingForDescriptors;

// Refused (EMFILE) until free is set, then the real open.
int openUnless(const std::atomic<bool>& free) {
    if (!free.load()) {
        errno = EMFILE;
        return -1;
    }
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

TEST(DescriptorWaitTest, AnOpenRefusedForWantOfDescriptorsGetsOneOnceItIsReleased) {
    std::atomic<bool> free{false};
    auto opened = std::async(std::launch::async, [&] {
        return openWaitingForDescriptors([&] { return openUnless(free); });
    });
    free = true;
    descriptorReleased();
    const int descriptor = opened.get();
    EXPECT_GE(descriptor, 0);
    if (descriptor >= 0) ::close(descriptor);
}

// The release comes after the refusal and before the open starts waiting: no wait can see it,
// so the open must find its descriptor without one (otherwise it gives up after seconds).
TEST(DescriptorWaitTest, AReleaseBetweenTheRefusalAndTheWaitIsNotMissed) {
    std::atomic<bool> free{false};
    const int descriptor = openWaitingForDescriptors([&] {
        const int result = openUnless(free);
        if (result < 0 && !free.exchange(true)) {
            descriptorReleased();
            errno = EMFILE;
        }
        return result;
    });
    EXPECT_GE(descriptor, 0);
    if (descriptor >= 0) ::close(descriptor);
}

TEST(DescriptorWaitTest, OtherFailuresAreNotWaitedFor) {
    errno = 0;
    EXPECT_EQ(
        openWaitingForDescriptors([] { return ::open("/nonexistent/x", O_RDONLY | O_CLOEXEC); }),
        -1);
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
