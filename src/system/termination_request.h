// The system's request that the program end (SIGTERM: a logout, a `kill`; SIGINT: Ctrl+C in its
// terminal; SIGHUP: its terminal closed), delivered by the event loop as a Qt signal, so the
// program ends as when its window is closed instead of dying in the middle of whatever it was
// doing.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace platform {

class TerminationRequest : public QObject {
    Q_OBJECT
public:
    // Catches SIGTERM, SIGINT and SIGHUP from now on, except one that is ignored (as nohup
    // ignores SIGHUP); one instance at a time. Needs a QCoreApplication.
    explicit TerminationRequest(QObject* parent = nullptr);
    // Gives the signals back the actions they had before.
    ~TerminationRequest() override;

Q_SIGNALS:
    // Emitted by the event loop after the signal came, once for any number received at once.
    void requested();

private:
    void drain();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace platform
