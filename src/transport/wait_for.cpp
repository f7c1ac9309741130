/*
 * Runs a nested event loop until finish() is called, with single-shot timers that fire inside it.
 */
#include "transport/wait_for.h"

namespace sokuho {

QTimer* LocalWait::addLimit(int ms, std::function<void()> onTimeout) {
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, &loop_, std::move(onTimeout));
    timer->start(ms);
    limits_.push_back(std::move(timer));
    return limits_.back().get();
}

void LocalWait::finish() {
    finished_ = true;
    for (const auto& limit : limits_) limit->stop();
    loop_.quit();
}

void LocalWait::run() {
    // finish() may already have run, and quitting a loop that is not running has no effect, so the
    // flag skips exec().
    if (!finished_) loop_.exec(QEventLoop::ExcludeUserInputEvents);
    for (const auto& limit : limits_) limit->stop();
}

}  // namespace sokuho
