#include "board/http/board_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QTcpSocket>
#include <QUrl>
#include <memory>

namespace sokuho::board {

namespace {

// Every answer: no inline script, nothing from elsewhere, no sniffing, no referrer.
const Headers kEveryAnswer{
    {"Content-Security-Policy",
     "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
     "connect-src 'self' ws: wss:; object-src 'none'; base-uri 'none'; frame-ancestors 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
};

}  // namespace

BoardServer::BoardServer(Board& board, BoardServerConfig config, QObject* parent)
    : QAbstractHttpServer(parent), routes_(board, std::move(config)), live_(board) {}

void BoardServer::serveOn(BoundedTcpServer* server) {
    servers_.emplace_back(server);
    bind(server);
    connect(server, &BoundedTcpServer::webSocketHandshake, &live_, &LiveChannel::accept);
}

bool BoardServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    if (auto* guard = socket->findChild<ConnectionGuard*>()) guard->answered();

    const QUrl url = request.url();
    HttpRequest copy;
    copy.method = request.method();
    copy.path = url.path(QUrl::FullyEncoded).toLatin1();
    if (copy.path.isEmpty()) copy.path = "/";
    if (url.hasQuery()) copy.query = url.query(QUrl::FullyEncoded).toLatin1();
    copy.peer = request.remoteAddress();
    copy.headers = request.headers();
    copy.body = request.body();

    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    routes_.answer(std::move(copy),
                   [responder, client = QPointer<QTcpSocket>(socket)](const Answer& answer) {
                       if (!client) return;  // gone before its answer
                       write(answer, std::move(*responder));
                       // Out now, not after the notices to every viewer that a report may have set
                       // off.
                       client->flush();
                   });
    return true;
}

void BoardServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    write(textAnswer(Status::NotFound, "404 not found"), makeResponder(request, socket));
}

void BoardServer::write(const Answer& answer, QHttpServerResponder&& responder) {
    QHttpServerResponse response(answer.contentType, answer.body, answer.status);
    for (const auto& [name, value] : kEveryAnswer) response.addHeader(name, value);
    for (const auto& [name, value] : answer.headers) response.addHeader(name, value);
    response.write(std::move(responder));
}

}  // namespace sokuho::board
