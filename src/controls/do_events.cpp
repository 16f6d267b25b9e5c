/*
 * Returns once nothing is pending; handlers may re-enter the caller meanwhile.
 */
#include "controls/do_events.h"

#include <QCoreApplication>

namespace platform {

void doEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace platform
