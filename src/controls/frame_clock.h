// Paces the drawing of control properties: a change is stored at once and drawn at the next
// frame, at most one frame (about 16 ms) later. A count run changes several captions per file;
// drawing each change costs far more than handling the file, and nobody can read 5,000 captions
// a second.
#pragma once

#include <chrono>
#include <vector>

#include <QObject>
#include <QTimer>

namespace platform {

class Control;

class FrameClock : public QObject {
public:
    explicit FrameClock(std::chrono::milliseconds frame = std::chrono::milliseconds(16));
    ~FrameClock() override;

    // Pushes the control's properties to its widget at the next frame.
    void schedule(Control& control);

    // Forgets a scheduled control; called when the control goes away.
    void cancel(Control& control);

    // Pushes every scheduled control now: before a message box, and at the end of a run.
    void flush();

private:
    QTimer timer_;
    std::vector<Control*> scheduled_;
};

}  // namespace platform
