#include "board/http/bounded_tcp_server.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <algorithm>

namespace sokuho::board {

bool isLoopbackPeer(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).isLoopback() : address.isLoopback();
}

ConnectionGuard::ConnectionGuard(QTcpSocket* socket, BoundedTcpServer* server,
                                 const QHostAddress& peer, bool loopback)
    : QObject(socket),
      socket_(socket),
      server_(server),
      peer_(peer.toString()),
      loopback_(loopback),
      scanner_(server->limits().maxHeaders + server->limits().maxTarget) {
    timer_.setSingleShot(true);
    timer_.setInterval(server->limits().requestTimeoutMs);
    connect(&timer_, &QTimer::timeout, socket_, &QTcpSocket::abort);
    idle_.setSingleShot(true);
    idle_.setInterval(server->limits().idleTimeoutMs);
    connect(&idle_, &QTimer::timeout, this, &ConnectionGuard::onIdle);
    idle_.start();
    // Connected before the HTTP server's own reader, so it sees each chunk first.
    connect(socket_, &QTcpSocket::readyRead, this, &ConnectionGuard::onReadyRead);
}

ConnectionGuard::~ConnectionGuard() {
    release();
}

void ConnectionGuard::release() {
    if (counted_ && server_) server_->closed(peer_, loopback_);
    counted_ = false;
}

RequestHead ConnectionGuard::answered() {
    pending_ = 0;
    timer_.stop();
    idle_.start();
    if (unanswered_.empty()) return {};
    RequestHead head = std::move(unanswered_.front());
    unanswered_.pop_front();
    return head;
}

void ConnectionGuard::becameWebSocket() {
    webSocket_ = true;
    pending_ = 0;
    timer_.stop();
    idle_.stop();  // the live channel keeps its viewers as long as they stay
}

bool ConnectionGuard::idle() const {
    return !webSocket_ && !draining_ && pending_ == 0 && unanswered_.empty() &&
           socket_->bytesToWrite() == 0;
}

void ConnectionGuard::evict() {
    release();
    socket_->abort();
}

const RequestLimits& ConnectionGuard::limits() const {
    static const RequestLimits defaults;
    return server_ ? server_->limits() : defaults;
}

void ConnectionGuard::onIdle() {
    if (webSocket_) return;
    if (pending_ > 0) {  // a request on its way: the request's own time limit applies
        idle_.start();
        return;
    }
    // A client that does not read what it was sent gets no graceful close.
    if (socket_->bytesToWrite() > 0)
        socket_->abort();
    else
        socket_->disconnectFromHost();
}

void ConnectionGuard::onReadyRead() {
    if (webSocket_) return;
    if (draining_) {
        drained_ += socket_->readAll().size();
        if (drained_ > drainLimit_) socket_->abort();
        return;
    }
    const qint64 fresh = socket_->bytesAvailable();
    if (fresh <= 0) return;
    if (pending_ == 0) timer_.start();
    idle_.start();
    pending_ += fresh;
    const RequestLimits& limits = server_->limits();
    const qint64 mostARequestHolds = limits.maxBody + limits.maxTarget + limits.maxHeaders;
    // The HTTP server reads each chunk whole right after this, so what is unread now is new.
    for (const RequestHead& head : scanner_.feed(socket_->peek(fresh))) {
        if (head.tooLarge)
            return reject("431 Request Header Fields Too Large", "431 request head over 24 KiB");
        if (!head.fault.isEmpty()) return reject("400 Bad Request", head.fault);
        if (head.contentLength > limits.maxBody)
            return reject("413 Payload Too Large", "413 request body over 64 KiB",
                          head.contentLength);
        if (head.webSocket && unanswered_.empty() && server_) {
            if (!head.handshakeOk)
                return reject("400 Bad Request",
                              "400 a WebSocket handshake needs version 13 and a key");
            becameWebSocket();
            // Nobody else may read the connection now: what follows the head are frames.
            QObject::disconnect(socket_, &QTcpSocket::readyRead, nullptr, nullptr);
            socket_->skip(scanner_.handshakeEnd());
            emit server_->webSocketHandshake(socket_, scanner_.takeHandshake());
            return;
        }
        // An upgrade behind requests not yet answered is answered as HTTP (426): the scanner's
        // copy of its head goes now rather than with the connection.
        if (head.webSocket) scanner_.takeHandshake();
        unanswered_.push_back(head);
    }
    if (pending_ > mostARequestHolds)
        reject("413 Payload Too Large", "413 request body over 64 KiB");
}

void ConnectionGuard::reject(const QByteArray& statusLine, const QByteArray& text,
                             qint64 announced) {
    // A reset while the client still sends can destroy the answer before it is read, so a body
    // whose length was announced is drained whole (up to 64 MiB, for at most the drain time).
    const RequestLimits& limits = server_->limits();
    const qint64 bodyBound =
        std::min<qint64>(std::max<qint64>(announced, 16 * limits.maxBody), 64 * 1024 * 1024);
    drainLimit_ = bodyBound + limits.maxTarget + limits.maxHeaders;
    draining_ = true;
    drained_ = socket_->readAll().size();
    socket_->write("HTTP/1.1 " + statusLine +
                   "\r\n"
                   "Content-Type: text/plain; charset=utf-8\r\n"
                   "Content-Length: " +
                   QByteArray::number(text.size() + 1) +
                   "\r\n"
                   "Connection: close\r\n\r\n" +
                   text + '\n');
    // The client may still be sending its body; closing now could reset the connection before
    // it reads the answer. Drain a while, then close.
    timer_.start(2000);
}

BoundedTcpServer::BoundedTcpServer(ConnectionBudget budget, RequestLimits limits, QObject* parent)
    : QTcpServer(parent), budget_(budget), limits_(limits) {}

bool BoundedTcpServer::makeLoopbackRoom() {
    std::erase_if(loopbackGuards_, [](const QPointer<ConnectionGuard>& g) { return g.isNull(); });
    for (const QPointer<ConnectionGuard>& guard : loopbackGuards_) {
        if (!guard->idle()) continue;
        guard->evict();
        return true;
    }
    return false;
}

void BoundedTcpServer::incomingConnection(qintptr descriptor) {
    QTcpSocket* socket = nullptr;
    if (tls_) {
        auto* ssl = new QSslSocket(this);
        ssl->setSslConfiguration(*tls_);
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
    }
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QHostAddress peer = socket->peerAddress();
    const bool loopback = isLoopbackPeer(peer);
    const bool within = loopback
                            ? loopbackOpen_ < budget_.loopback || makeLoopbackRoom()
                            : remoteOpen_ < budget_.remoteTotal &&
                                  perAddress_.value(peer.toString()) < budget_.perRemoteAddress;
    if (!within) {
        socket->abort();
        delete socket;
        return;
    }
    if (loopback) {
        ++loopbackOpen_;
    } else {
        ++remoteOpen_;
        ++perAddress_[peer.toString()];
    }
    auto* guard = new ConnectionGuard(socket, this, peer, loopback);
    if (loopback) loopbackGuards_.emplace_back(guard);
    auto* ssl = qobject_cast<QSslSocket*>(socket);
    if (!ssl) {
        addPendingConnection(socket);
        return;
    }
    // Handed to the HTTP server once encrypted; until then the socket is this server's own.
    const auto lost = connect(ssl, &QSslSocket::disconnected, ssl, &QObject::deleteLater);
    connect(ssl, &QSslSocket::encrypted, this, [this, ssl, lost] {
        disconnect(lost);
        addPendingConnection(ssl);
    });
    connect(ssl, &QSslSocket::sslErrors, ssl, [ssl] {
        ssl->abort();
        ssl->deleteLater();
    });
    connect(ssl, &QSslSocket::errorOccurred, ssl, [ssl] {
        if (ssl->isEncrypted()) return;
        ssl->abort();
        ssl->deleteLater();
    });
    ssl->startServerEncryption();
}
void BoundedTcpServer::closed(const QString& peer, bool loopback) {
    if (loopback) {
        --loopbackOpen_;
    } else {
        --remoteOpen_;
        if (--perAddress_[peer] <= 0) perAddress_.remove(peer);
    }
}

}  // namespace sokuho::board
