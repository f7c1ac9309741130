#pragma once
// The listening socket of the board, with budgets, so that a crowd of viewers cannot take the
// connections the uploader needs: loopback peers (the uploader on the same machine) have a
// budget of their own, every other address may hold only a few connections, and all of them
// together a bounded number. A connection beyond its budget is closed at once. When the
// connections from this machine are all taken, the oldest idle one makes room, so that the
// uploader beside the board is never locked out by idle sockets.
//
// Each connection accepted is an HttpConnection answering through the handler. With a TLS
// configuration every connection is TLS (Qt's QSslSocket, as QSslServer does it), and its
// requests are read once the handshake is done.

#include <QHostAddress>
#include <QMap>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>
#include <optional>
#include <vector>

#include "board/http/http_connection.h"
#include "board/http/http_request.h"
#include "board/http/refusal_log.h"
#include "board/http/request_handler.h"

namespace sokuho::board {

struct ConnectionBudget {
    int loopback = 256;
    int perRemoteAddress = 32;
    int remoteTotal = 768;
};

class BoundedTcpServer;

// A connection's place in the budget, held by its socket (HTTP or WebSocket alike), so that
// the place is given back whoever deletes the socket.
class BudgetPlace : public QObject {
    Q_OBJECT
public:
    BudgetPlace(QObject* socket, BoundedTcpServer* server, QString peer, bool loopback);
    ~BudgetPlace() override;
    // Gives the place back now (once).
    void release();

private:
    QPointer<BoundedTcpServer> server_;
    QString peer_;
    bool loopback_;
    bool held_ = true;
};

class BoundedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    explicit BoundedTcpServer(ConnectionBudget budget = {}, RequestLimits limits = {},
                              QObject* parent = nullptr);

    // Serve TLS with this configuration (certificate and key) on every connection.
    void setTls(const QSslConfiguration& config) { tls_ = config; }
    // Who answers the requests; connections accepted before it is set are closed.
    void setHandler(RequestHandler* handler) { handler_ = handler; }

    const RequestLimits& limits() const { return limits_; }
    int open() const { return loopbackOpen_ + remoteOpen_; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    friend class BudgetPlace;
    void closed(const QString& peer, bool loopback);
    bool makeLoopbackRoom();

    ConnectionBudget budget_;
    RequestLimits limits_;
    RequestHandler* handler_ = nullptr;
    RefusalLog refusals_;
    int loopbackOpen_ = 0;
    int remoteOpen_ = 0;
    QMap<QString, int> perAddress_;
    std::vector<QPointer<HttpConnection>> loopbackConnections_;  // oldest first
    std::optional<QSslConfiguration> tls_;
};

}  // namespace sokuho::board
