/*
 * Queues each outgoing frame with a snapshot of the current viewers and writes it out in slices
 * from a zero-interval timer, which stops once the queue is empty. The queue is worked from the
 * front, so one frame is finished before the next begins. A pointer in a snapshot may outlive its
 * socket and is looked up in sockets_ before use.
 */
#include "board/http/live_notices.h"

#include "board/http/live_socket.h"

namespace sokuho::board {

LiveNotices::LiveNotices(QObject* parent) : QObject(parent) {
    turn_.setInterval(0);
    connect(&turn_, &QTimer::timeout, this, &LiveNotices::sendSome);
}

void LiveNotices::add(LiveSocket* socket) {
    sockets_.insert(socket);
    // Only the address is used once it is destroyed: compared, never touched.
    connect(socket, &QObject::destroyed, this, [this, socket] { forget(socket); });
}

void LiveNotices::forget(LiveSocket* socket) {
    // A dropped viewer is forgotten again when it is destroyed; remove() is false that second
    // time, so emptied() is not repeated.
    if (sockets_.remove(socket) && sockets_.isEmpty()) emit emptied();
}

void LiveNotices::send(const QByteArray& notice) {
    if (sockets_.isEmpty()) return;
    fanOuts_.push_back(FanOut{serverFrame(Opcode::Text, notice), sockets_.values(), 0, false});
    if (!turn_.isActive()) turn_.start();
}

void LiveNotices::heartbeat(const QByteArray& frames) {
    if (sockets_.isEmpty()) return;
    fanOuts_.push_back(FanOut{frames, sockets_.values(), 0, true});
    if (!turn_.isActive()) turn_.start();
}

void LiveNotices::sendSome() {
    // The budget is shared by the queued frames: with 300 viewers a frame takes 128, 128 and 44,
    // and the third turn has 84 left for the next frame.
    int budget = kViewersPerTurn;
    while (!fanOuts_.empty() && budget > 0) {
        FanOut& fanOut = fanOuts_.front();
        while (fanOut.next < fanOut.viewers.size() && budget-- > 0) {
            LiveSocket* s = fanOut.viewers[fanOut.next++];
            if (!sockets_.contains(s)) continue;  // left since
            if (s->unsent() > LiveSocket::kMaxUnsentBytes) {
                s->abort();
                forget(s);
                continue;
            }
            // A false heartbeat() has already cut the connection, so only forgetting the viewer is
            // left.
            if (!fanOut.heartbeat)
                s->send(fanOut.frame);
            else if (!s->heartbeat(fanOut.frame))
                forget(s);
        }
        if (fanOut.next >= fanOut.viewers.size()) fanOuts_.pop_front();
    }
    if (fanOuts_.empty()) turn_.stop();
}

}  // namespace sokuho::board
