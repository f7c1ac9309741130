#pragma once
// The board's routes, one line each in the constructor: the uploader's three scripts under the
// ingest prefix, the read-only API, the live socket's path and the page's files. Takes a request
// as the server copied it and answers it through its reply; nothing here knows of sockets.

#include <QByteArray>
#include <QJsonObject>
#include <functional>
#include <optional>

#include "board/board.h"
#include "board/http/access_rules.h"
#include "board/http/http_request.h"
#include "board/http/ingest.h"
#include "board/http/race_admin.h"
#include "board/http/read_api.h"
#include "board/http/route_table.h"
#include "board/http/web_files.h"

namespace sokuho::board {

struct BoardServerConfig {
    QByteArray prefix = "/zefa/";  // starts and ends with "/"
    QByteArray token;              // empty: ingest from loopback peers only
    RequestLimits limits;
    QString webRoot = QStringLiteral(":/web");  // the page's files: the program's resources
    QStringList names;         // host names besides the loopback ones, lower case (--public-name)
    bool tls = false;          // served over TLS: the page's origin is https
    int heartbeatMs = 30'000;  // between the live socket's heartbeats; 0: none
    QString posterAddress;     // the page's address on the spectators' poster (see posterAddress)
    // GET /api/relay's answer; unset: the board relays nothing.
    std::function<QJsonObject()> relayStatus;
};

class BoardRoutes {
public:
    BoardRoutes(Board& board, BoardServerConfig config);

    void answer(HttpRequest request, const Reply& reply);
    // Why a WebSocket handshake is refused (by the checks any request meets, and the path that
    // is no WebSocket); nothing when it may become the live socket.
    std::optional<Answer> upgradeRefusal(HttpRequest request) const;

private:
    Handler take(Script script);
    Handler read(Answer (ReadApi::*part)(const HttpRequest&));
    Handler write(Answer (RaceAdmin::*part)(const HttpRequest&));
    void page(const HttpRequest& request, const Reply& reply) const;
    void relay(const HttpRequest& request, const Reply& reply) const;
    std::optional<Answer> targetRefusal(const HttpRequest& request) const;

    BoardServerConfig config_;
    AccessRules access_;
    Ingest ingest_;
    RaceAdmin admin_;
    ReadApi api_;
    WebFiles web_;
    WebFile posterJson_;             // the poster's address, and whether a code is drawn
    std::optional<WebFile> qrCode_;  // the address's QR code; none without libqrencode
    RouteTable routes_;
};

}  // namespace sokuho::board
