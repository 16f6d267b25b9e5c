#include "system/termination_request.h"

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

// The requests to end: a logout or `kill` (SIGTERM), Ctrl+C in the terminal that started the
// program (SIGINT), and the terminal or session going away (SIGHUP).
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// What each signal did before; one that was ignored when the program started (SIGHUP under
// nohup, SIGINT for a program started in the background) stays ignored.
struct sigaction previous[kSignalCount];
bool caught[kSignalCount] = {};

void catchSignals() {
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a read or write under way goes on rather than failing
    for (int i = 0; i < kSignalCount; ++i) {
        caught[i] = sigaction(kSignals[i], nullptr, &previous[i]) == 0 &&
                    previous[i].sa_handler != SIG_IGN &&
                    sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

void restoreSignals() {
    for (int i = 0; i < kSignalCount; ++i) {
        if (caught[i]) sigaction(kSignals[i], &previous[i], nullptr);
        caught[i] = false;
    }
}

}  // namespace

TerminationRequest::TerminationRequest(QObject* parent) : QObject(parent) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;  // the signals keep their actions
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationRequest::drain);
    catchSignals();
}

TerminationRequest::~TerminationRequest() {
    if (!notifier_) return;
    restoreSignals();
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
