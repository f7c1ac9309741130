/*
 * Counts connections against a loopback or a remote budget and ties each count to a BudgetPlace, a
 * child of the socket. incomingConnection checks the budget before it counts, so a socket turned
 * away there has nothing to give back. The count comes down in closed(), reached through
 * BudgetPlace::release(), either from the destructor or early from makeLoopbackRoom. Under TLS the
 * HttpConnection exists during the handshake but starts after it.
 */
#include "board/http/bounded_tcp_server.h"

#include <QSslSocket>
#include <QTcpSocket>

namespace sokuho::board {

BudgetPlace::BudgetPlace(QObject* socket, BoundedTcpServer* server, QString peer, bool loopback)
    : QObject(socket), server_(server), peer_(std::move(peer)), loopback_(loopback) {}

BudgetPlace::~BudgetPlace() {
    release();
}

void BudgetPlace::release() {
    // server_ is a QPointer, null once the server is gone, so a socket may outlive it.
    if (held_ && server_) server_->closed(peer_, loopback_);
    held_ = false;
}

BoundedTcpServer::BoundedTcpServer(ConnectionBudget budget, RequestLimits limits, QObject* parent)
    : QTcpServer(parent), budget_(budget), limits_(limits) {}

bool BoundedTcpServer::makeLoopbackRoom() {
    std::erase_if(loopbackConnections_,
                  [](const QPointer<HttpConnection>& c) { return c.isNull(); });
    for (const QPointer<HttpConnection>& connection : loopbackConnections_) {
        // idle() is false once the socket has been handed on as a WebSocket, so socket() is not
        // null below.
        if (!connection->idle()) continue;
        // Released before the eviction, because the caller takes the place at once while the
        // socket may be deleted later; its destructor then finds held_ false.
        if (auto* place = connection->socket()->findChild<BudgetPlace*>()) place->release();
        connection->evict();
        return true;
    }
    return false;
}

void BoundedTcpServer::incomingConnection(qintptr descriptor) {
    QTcpSocket* socket = nullptr;
    if (tls_) {
        auto* ssl = new QSslSocket;
        ssl->setSslConfiguration(*tls_);
        socket = ssl;
    } else {
        socket = new QTcpSocket;
    }
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QHostAddress peer = socket->peerAddress();
    const bool loopback = isLoopbackPeer(peer);
    const bool within =
        handler_ && (loopback ? loopbackOpen_ < budget_.loopback || makeLoopbackRoom()
                              : remoteOpen_ < budget_.remoteTotal &&
                                    perAddress_.value(peer.toString()) < budget_.perRemoteAddress);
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
    new BudgetPlace(socket, this, peer.toString(), loopback);
    auto* connection = new HttpConnection(socket, *handler_, limits_, &refusals_);
    if (loopback) loopbackConnections_.emplace_back(connection);
    auto* ssl = qobject_cast<QSslSocket*>(socket);
    if (!ssl) {
        connection->start();
        return;
    }
    // Requests are read once the connection is encrypted.
    connect(ssl, &QSslSocket::encrypted, connection, &HttpConnection::start);
    connect(ssl, &QSslSocket::sslErrors, ssl, &QSslSocket::abort);
    connect(ssl, &QSslSocket::errorOccurred, ssl, [ssl] {
        if (!ssl->isEncrypted()) ssl->abort();
    });
    ssl->startServerEncryption();
}

void BoundedTcpServer::closed(const QString& peer, bool loopback) {
    if (loopback) {
        --loopbackOpen_;
    } else {
        --remoteOpen_;
        // Dropping the entry at zero keeps the map to addresses that are connected now.
        if (--perAddress_[peer] <= 0) perAddress_.remove(peer);
    }
}

}  // namespace sokuho::board
