#include "platform/services.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace sokuho {

void EventLoopWaiter::wait(int ms) {
    if (ms <= 0) return;
    // A local loop that leaves user input queued: the window keeps painting and sockets keep
    // working, but clicks and keys wait for the next pump, as a blocking sleep would make them.
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void EventLoopWaiter::pumpEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace sokuho
