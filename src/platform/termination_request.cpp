#include "platform/termination_request.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// The self-pipe: the handler may only do what is async-signal-safe, so it writes one byte, and
// the event loop reads it and does the rest.
int signalPipe[2] = {-1, -1};

void onTerminate(int) {
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void setHandler(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a read or write under way goes on rather than failing
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

TerminationRequest::TerminationRequest(QObject* parent) : QObject(parent) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;  // SIGTERM keeps its default
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationRequest::drain);
    setHandler(onTerminate);
}

TerminationRequest::~TerminationRequest() {
    if (!notifier_) return;
    setHandler(SIG_DFL);
    delete notifier_;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TerminationRequest::drain() {
    char bytes[16];
    bool received = false;
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) received = true;
    if (received) Q_EMIT requested();
}

}  // namespace platform

#else
namespace platform {

// Windows ends a program through its window (WM_CLOSE, WM_ENDSESSION), which Qt delivers as a
// close already.
TerminationRequest::TerminationRequest(QObject* parent) : QObject(parent) {}
TerminationRequest::~TerminationRequest() = default;
void TerminationRequest::drain() {}

}  // namespace platform
#endif
