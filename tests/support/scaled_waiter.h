#pragma once
// The protocol's pauses really pass, in a local loop that keeps sockets, timers and a loopback
// server working, but 200 times shorter (500 ms become 2 ms, 1000 ms 5 ms), for the runs that
// go over a real connection. Input stays queued during a wait, as with the production waiter. A
// pump handles what is waiting and then lets the test act, as an operator or a writer of the
// file would between two lines.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "platform/services.h"

namespace sokuho::test {

class ScaledWaiter final : public Waiter {
public:
    static constexpr int kShrink = 200;

    void wait(int ms) override {
        if (ms <= 0) return;
        QEventLoop loop;
        QTimer::singleShot(std::max(1, ms / kShrink), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    void pumpEvents() override {
        QCoreApplication::processEvents();
        ++pumps;
        if (onPump) onPump();
    }

    int pumps = 0;
    std::function<void()> onPump;
};

}  // namespace sokuho::test
