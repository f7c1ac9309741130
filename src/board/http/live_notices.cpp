#include "board/http/live_notices.h"

#include <QWebSocket>

namespace sokuho::board {

LiveNotices::LiveNotices(QObject* parent) : QObject(parent) {
    turn_.setInterval(0);
    connect(&turn_, &QTimer::timeout, this, &LiveNotices::sendSome);
}

LiveNotices::~LiveNotices() {
    for (QWebSocket* s : std::as_const(sockets_)) {
        s->disconnect(this);
        delete s;
    }
}

void LiveNotices::add(std::unique_ptr<QWebSocket> socket) {
    QWebSocket* s = socket.release();
    s->setParent(this);
    // Viewers have nothing to say; a large frame from one is not read.
    s->setMaxAllowedIncomingFrameSize(1024);
    s->setMaxAllowedIncomingMessageSize(1024);
    sockets_.insert(s);
    connect(s, &QWebSocket::disconnected, this, [this, s] { drop(s); });
}

void LiveNotices::send(const QByteArray& notice) {
    if (sockets_.isEmpty()) return;
    fanOuts_.push_back(FanOut{QString::fromUtf8(notice), sockets_.values(), 0});
    if (!turn_.isActive()) turn_.start();
}

void LiveNotices::sendSome() {
    int budget = kViewersPerTurn;
    while (!fanOuts_.empty() && budget > 0) {
        FanOut& fanOut = fanOuts_.front();
        while (fanOut.next < fanOut.viewers.size() && budget-- > 0) {
            QWebSocket* s = fanOut.viewers[fanOut.next++];
            if (!sockets_.contains(s)) continue;  // left since: compared, never touched
            if (s->bytesToWrite() > kMaxUnsentBytes) {
                s->abort();
                drop(s);
                continue;
            }
            s->sendTextMessage(fanOut.text);
        }
        if (fanOut.next >= fanOut.viewers.size()) fanOuts_.pop_front();
    }
    if (fanOuts_.empty()) turn_.stop();
}

void LiveNotices::drop(QWebSocket* socket) {
    if (!sockets_.remove(socket)) return;
    socket->disconnect(this);
    socket->deleteLater();
}

}  // namespace sokuho::board
