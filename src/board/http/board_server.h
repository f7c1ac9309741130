#pragma once
// The board on Qt's HTTP server. Qt parses each request; this class only translates: it copies
// the request for the routes (BoardRoutes), writes their answers with the headers every answer
// carries, and hands the WebSocket handshakes that the routes admit to the live channel.

#include <QAbstractHttpServer>
#include <QPointer>
#include <vector>

#include "board/board.h"
#include "board/http/board_routes.h"
#include "board/http/bounded_tcp_server.h"
#include "board/http/live_channel.h"

namespace sokuho::board {

class BoardServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    BoardServer(Board& board, BoardServerConfig config, QObject* parent = nullptr);

    // Serves on an already listening socket.
    void serveOn(BoundedTcpServer* server);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    // The answer with the headers every answer carries; without its body for HEAD, and saying
    // so when the connection closes after it.
    static void write(const Answer& answer, bool head, bool closeAfter,
                      QHttpServerResponder&& responder);
    // A connection that opened with a WebSocket handshake, this head: to the live channel, or
    // refused as the routes would refuse it.
    void upgrade(QTcpSocket* socket, const QByteArray& head);

    BoardRoutes routes_;
    LiveChannel live_;
    std::vector<QPointer<BoundedTcpServer>> servers_;
};

}  // namespace sokuho::board
