#pragma once
// The listening socket of the board, with budgets, so that a crowd of viewers cannot take the
// connections the uploader needs: loopback peers (the uploader on the same machine) have a
// budget of their own, every other address may hold only a few connections, and all of them
// together a bounded number. A connection beyond its budget is closed at once.
//
// Qt's HTTP server reads a request whole, however large, before the board sees it. Each
// connection therefore gets a guard that reads ahead of it: a request announcing a body over
// the limit, or sending more than a request may hold, is answered 413 and drained here, and a
// request that does not complete in time is cut off.
//
// The guard also takes WebSocket handshakes before the HTTP server reads them: Qt's HTTP
// server 6.4 as packaged here answers an upgrade request like any other, so the board answers
// such a connection itself, from the head the guard read; the bytes after the head stay unread.
//
// It follows the requests' framing as well (RequestScanner): an ambiguous one is answered 400,
// one whose head is too long 431, and the connection closed; one that asks for it gets its
// connection closed after the answer; a connection that has been idle for a while, or whose
// client leaves too much output unread, is closed. When the connections from this machine are all
// taken, the oldest idle one makes room, so that the uploader beside the board is never locked
// out by idle sockets.
//
// With a TLS configuration every connection is TLS (Qt's QSslSocket, as QSslServer does it):
// the HTTP server gets it once the handshake is done.

#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTimer>
#include <deque>
#include <optional>
#include <vector>

#include "board/http/request_scanner.h"

class QTcpSocket;

namespace sokuho::board {

struct ConnectionBudget {
    int loopback = 256;
    int perRemoteAddress = 32;
    int remoteTotal = 768;
};

struct RequestLimits {
    qint64 maxBody = 64 * 1024;
    qint64 maxTarget = 8 * 1024;
    qint64 maxHeaders = 16 * 1024;
    int requestTimeoutMs = 30'000;
    int idleTimeoutMs = 60'000;      // a keep-alive connection without a request is closed then
    qint64 maxUnsent = 1024 * 1024;  // output a client leaves unread before it is dropped
};

bool isLoopbackPeer(const QHostAddress& address);

class BoundedTcpServer;

// Lives as a child of its socket, so it goes with the socket whoever deletes it (the HTTP
// server, or the WebSocket that took the socket over).
class ConnectionGuard : public QObject {
    Q_OBJECT
public:
    ConnectionGuard(QTcpSocket* socket, BoundedTcpServer* server, const QHostAddress& peer,
                    bool loopback);
    ~ConnectionGuard() override;

    // The request in hand is being answered: its bytes no longer count. What its head asked
    // of the connection.
    RequestHead answered();
    // The connection is a WebSocket now: its frames are not HTTP requests.
    void becameWebSocket();
    // No request in progress, nothing left to send: the connection may go to make room.
    bool idle() const;
    // Closes the connection now and gives its place back at once.
    void evict();
    const RequestLimits& limits() const;

private:
    void onReadyRead();
    void onIdle();
    void reject(const QByteArray& statusLine, const QByteArray& text, qint64 announced = -1);
    void release();

    QTcpSocket* socket_;
    QPointer<BoundedTcpServer> server_;
    QString peer_;
    bool loopback_;
    qint64 pending_ = 0;
    qint64 drained_ = 0;
    qint64 drainLimit_ = 0;
    bool draining_ = false;
    bool webSocket_ = false;
    bool counted_ = true;
    QTimer timer_;
    QTimer idle_;
    RequestScanner scanner_;
    std::deque<RequestHead> unanswered_;  // each request read and not yet answered
};

class BoundedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    explicit BoundedTcpServer(ConnectionBudget budget = {}, RequestLimits limits = {},
                              QObject* parent = nullptr);

    // Serve TLS with this configuration (certificate and key) on every connection.
    void setTls(const QSslConfiguration& config) { tls_ = config; }

    const RequestLimits& limits() const { return limits_; }
    int open() const { return loopbackOpen_ + remoteOpen_; }

signals:
    // A connection opened with a WebSocket handshake (with version and key), this head; its
    // readers are gone, and what follows the head is unread.
    void webSocketHandshake(QTcpSocket* socket, const QByteArray& head);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    friend class ConnectionGuard;
    void closed(const QString& peer, bool loopback);
    bool makeLoopbackRoom();

    ConnectionBudget budget_;
    RequestLimits limits_;
    int loopbackOpen_ = 0;
    int remoteOpen_ = 0;
    QMap<QString, int> perAddress_;
    std::vector<QPointer<ConnectionGuard>> loopbackGuards_;  // oldest first
    std::optional<QSslConfiguration> tls_;
};

}  // namespace sokuho::board
