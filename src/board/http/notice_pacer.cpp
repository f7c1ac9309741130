/*
 * The running timer is the gate: add() only merges into pending_ while it is active, and a flush
 * that sends starts it again.
 */
#include "board/http/notice_pacer.h"

#include "board/store_follower.h"

namespace sokuho::board {

NoticePacer::NoticePacer(std::function<void(const Changes&)> send, int intervalMs, QObject* parent)
    : QObject(parent), send_(std::move(send)) {
    timer_.setSingleShot(true);
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &NoticePacer::flush);
}

void NoticePacer::add(const Changes& changes) {
    if (!changes.any()) return;
    pending_ = merged(std::move(pending_), changes);
    if (!timer_.isActive()) flush();
}

void NoticePacer::flush() {
    // An interval that ends with nothing pending leaves the timer stopped, so the next change goes
    // out at once.
    if (!pending_.any()) return;
    const Changes now = std::move(pending_);
    pending_ = Changes{};
    send_(now);
    timer_.start();  // what comes within the interval waits for its end
}

}  // namespace sokuho::board
