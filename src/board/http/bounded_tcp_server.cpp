#include "board/http/bounded_tcp_server.h"

#include <QTcpSocket>
#include <algorithm>

#include "platform/ascii.h"

namespace sokuho::board {

namespace {

// The Content-Length a request's headers announce, once its header block is in `data`; -1
// while the block is incomplete or names none.
qint64 announcedLength(const QByteArray& data) {
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0) return -1;
    const QByteArray head = data.left(end + 2).toLower();
    const qsizetype at = head.indexOf("\r\ncontent-length:");
    if (at < 0) return -1;
    qsizetype i = at + 17;
    while (i < head.size() && ascii::isSpaceOrTab(head[i])) ++i;
    qint64 value = 0;
    bool digits = false;
    while (i < head.size() && ascii::isDigit(head[i])) {
        value = value * 10 + (head[i] - '0');
        digits = true;
        if (value > (qint64(1) << 40)) break;
        ++i;
    }
    return digits ? value : -1;
}

// A complete header block asking to upgrade to a WebSocket.
bool isWebSocketHandshake(const QByteArray& data) {
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0 || !data.startsWith("GET ")) return false;
    const QByteArray head = data.left(end + 2).toLower();
    const qsizetype at = head.indexOf("\r\nupgrade:");
    return at >= 0 &&
           head.mid(at + 11, head.indexOf("\r\n", at + 11) - at - 11).contains("websocket");
}

}  // namespace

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
      loopback_(loopback) {
    timer_.setSingleShot(true);
    timer_.setInterval(server->limits().requestTimeoutMs);
    connect(&timer_, &QTimer::timeout, socket_, &QTcpSocket::abort);
    // Connected before the HTTP server's own reader, so it sees each chunk first.
    connect(socket_, &QTcpSocket::readyRead, this, &ConnectionGuard::onReadyRead);
}

ConnectionGuard::~ConnectionGuard() {
    if (server_) server_->closed(peer_, loopback_);
}

void ConnectionGuard::answered() {
    pending_ = 0;
    timer_.stop();
}

void ConnectionGuard::becameWebSocket() {
    webSocket_ = true;
    answered();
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
    pending_ += fresh;
    const RequestLimits& limits = server_->limits();
    const qint64 mostARequestHolds = limits.maxBody + limits.maxTarget + limits.maxHeaders;
    // Only the first chunk of a request is searched for its length; a header block split across
    // chunks still meets the overall bound below.
    const QByteArray head =
        pending_ == fresh ? socket_->peek(limits.maxHeaders + limits.maxTarget) : QByteArray();
    if (isWebSocketHandshake(head) && server_) {
        becameWebSocket();
        // Nobody else may read the handshake: the WebSocket server reads it from the start.
        QObject::disconnect(socket_, &QTcpSocket::readyRead, nullptr, nullptr);
        emit server_->webSocketHandshake(socket_);
        return;
    }
    const qint64 announced = announcedLength(head);
    if (announced > limits.maxBody || pending_ > mostARequestHolds) reject(announced);
}

void ConnectionGuard::reject(qint64 announced) {
    // A reset while the client still sends can destroy the answer before it is read, so a body
    // whose length was announced is drained whole (up to 64 MiB, for at most the drain time).
    const RequestLimits& limits = server_->limits();
    const qint64 bodyBound =
        std::min<qint64>(std::max<qint64>(announced, 16 * limits.maxBody), 64 * 1024 * 1024);
    drainLimit_ = bodyBound + limits.maxTarget + limits.maxHeaders;
    draining_ = true;
    drained_ = socket_->readAll().size();
    static const QByteArray text = "413 request body over 64 KiB\n";
    socket_->write(
        "HTTP/1.1 413 Payload Too Large\r\n"
        "Content-Type: text/plain; charset=utf-8\r\n"
        "Content-Length: " +
        QByteArray::number(text.size()) +
        "\r\n"
        "Connection: close\r\n\r\n" +
        text);
    // The client may still be sending its body; closing now could reset the connection before
    // it reads the answer. Drain a while, then close.
    timer_.start(2000);
}

BoundedTcpServer::BoundedTcpServer(ConnectionBudget budget, RequestLimits limits, QObject* parent)
    : QTcpServer(parent), budget_(budget), limits_(limits) {}

void BoundedTcpServer::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QHostAddress peer = socket->peerAddress();
    const bool loopback = isLoopbackPeer(peer);
    const bool within = loopback
                            ? loopbackOpen_ < budget_.loopback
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
    new ConnectionGuard(socket, this, peer, loopback);
    addPendingConnection(socket);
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
