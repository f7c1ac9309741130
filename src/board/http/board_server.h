#pragma once
// The board's HTTP side: the routes (BoardRoutes) answer the requests that the listening
// sockets' connections read, and the WebSocket handshakes that the routes admit go to the live
// channel.

#include <QObject>
#include <QPointer>
#include <vector>

#include "board/board.h"
#include "board/http/board_routes.h"
#include "board/http/bounded_tcp_server.h"
#include "board/http/live_channel.h"
#include "board/http/request_handler.h"

namespace sokuho::board {

class BoardServer : public QObject, public RequestHandler {
    Q_OBJECT
public:
    BoardServer(Board& board, BoardServerConfig config, QObject* parent = nullptr);

    // Serves on an already listening socket.
    void serveOn(BoundedTcpServer* server);

    void answer(HttpRequest request, const Reply& reply) override;
    std::optional<Answer> upgradeRefusal(const HttpRequest& request) const override;
    void upgraded(QTcpSocket* socket, const QByteArray& key, const QByteArray& after) override;

private:
    BoardRoutes routes_;
    LiveChannel live_;
    std::vector<QPointer<BoundedTcpServer>> servers_;
};

}  // namespace sokuho::board
