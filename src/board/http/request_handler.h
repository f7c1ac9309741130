#pragma once
// The one seam between a connection and what the board does with its requests: a connection
// reads requests and writes answers; the handler answers them, judges WebSocket handshakes and
// takes over the connections that become WebSockets.

#include <QByteArray>
#include <optional>

#include "board/http/http_request.h"

class QTcpSocket;

namespace sokuho::board {

class RequestHandler {
public:
    virtual ~RequestHandler() = default;

    virtual void answer(HttpRequest request, const Reply& reply) = 0;
    // Why a WebSocket handshake (with version and key) is refused; nothing when it may become
    // the live socket.
    virtual std::optional<Answer> upgradeRefusal(const HttpRequest& request) const = 0;
    // The connection is a WebSocket from now on: `socket` is the handler's (no parent), `key`
    // its handshake's, `after` the bytes the client sent after the handshake.
    virtual void upgraded(QTcpSocket* socket, const QByteArray& key, const QByteArray& after) = 0;
};

}  // namespace sokuho::board
