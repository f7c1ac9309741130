#include "board/http/live_notices.h"

#include <QWebSocket>

namespace sokuho::board {

LiveNotices::LiveNotices(QObject* parent) : QObject(parent) {}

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
    const QString text = QString::fromUtf8(notice);
    const auto sockets = sockets_;
    for (QWebSocket* s : sockets) {
        if (s->bytesToWrite() > kMaxUnsentBytes) {
            s->abort();
            drop(s);
            continue;
        }
        s->sendTextMessage(text);
    }
}

void LiveNotices::drop(QWebSocket* socket) {
    if (!sockets_.remove(socket)) return;
    socket->disconnect(this);
    socket->deleteLater();
}

}  // namespace sokuho::board
