/*
 * Joins the TCP servers to the board: plain requests and handshake checks go to routes_, and
 * sockets that have been upgraded go to live_.
 */
#include "board/http/board_server.h"

namespace sokuho::board {

BoardServer::BoardServer(Board& board, BoardServerConfig config, QObject* parent)
    : QObject(parent), routes_(board, config), live_(board, config.heartbeatMs) {}

void BoardServer::serveOn(BoundedTcpServer* server) {
    servers_.emplace_back(server);
    // As a child of this object, the server is deleted along with it.
    server->setParent(this);
    server->setHandler(this);
}

void BoardServer::answer(HttpRequest request, const Reply& reply) {
    routes_.answer(std::move(request), reply);
}

std::optional<Answer> BoardServer::upgradeRefusal(const HttpRequest& request) const {
    return routes_.upgradeRefusal(request);
}

void BoardServer::upgraded(QTcpSocket* socket, const QByteArray& key, const QByteArray& after) {
    live_.accept(socket, key, after);
}

}  // namespace sokuho::board
