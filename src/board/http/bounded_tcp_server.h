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
// The guard also hands WebSocket handshakes on before the HTTP server reads them: Qt's HTTP
// server 6.4 as packaged here answers an upgrade request like any other, so the board gives
// such a connection to a WebSocket server of its own, handshake bytes unread.

#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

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

    // The request in hand has been answered: its bytes no longer count.
    void answered();
    // The connection is a WebSocket now: its frames are not HTTP requests.
    void becameWebSocket();

private:
    void onReadyRead();
    void reject(qint64 announced);

    QTcpSocket* socket_;
    QPointer<BoundedTcpServer> server_;
    QString peer_;
    bool loopback_;
    qint64 pending_ = 0;
    qint64 drained_ = 0;
    qint64 drainLimit_ = 0;
    bool draining_ = false;
    bool webSocket_ = false;
    QTimer timer_;
};

class BoundedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    explicit BoundedTcpServer(ConnectionBudget budget = {}, RequestLimits limits = {},
                              QObject* parent = nullptr);

    const RequestLimits& limits() const { return limits_; }
    int open() const { return loopbackOpen_ + remoteOpen_; }

signals:
    // A connection opened with a WebSocket handshake; its readers are gone, its bytes unread.
    void webSocketHandshake(QTcpSocket* socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    friend class ConnectionGuard;
    void closed(const QString& peer, bool loopback);

    ConnectionBudget budget_;
    RequestLimits limits_;
    int loopbackOpen_ = 0;
    int remoteOpen_ = 0;
    QMap<QString, int> perAddress_;
};

}  // namespace sokuho::board
