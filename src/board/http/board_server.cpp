#include "board/http/board_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QTcpSocket>
#include <QUrl>
#include <memory>

#include "board/http/live_socket.h"
#include "board/http/request_scanner.h"

namespace sokuho::board {

namespace {

// Every answer: no inline script, nothing from elsewhere, no sniffing, no referrer.
const Headers kEveryAnswer{
    {"Content-Security-Policy",
     "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
     "connect-src 'self' ws: wss:; object-src 'none'; base-uri 'none'; frame-ancestors 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    // Another site's page may not embed the board's answers (read them through a side channel).
    {"Cross-Origin-Resource-Policy", "same-origin"},
};

}  // namespace

BoardServer::BoardServer(Board& board, BoardServerConfig config, QObject* parent)
    : QAbstractHttpServer(parent), routes_(board, std::move(config)), live_(board) {}

void BoardServer::serveOn(BoundedTcpServer* server) {
    servers_.emplace_back(server);
    bind(server);
    connect(server, &BoundedTcpServer::webSocketHandshake, this, &BoardServer::upgrade);
}

void BoardServer::upgrade(QTcpSocket* socket, const QByteArray& head) {
    HttpRequest request = requestOfHead(head);
    request.peer = socket->peerAddress();
    request.local = socket->localAddress();
    if (auto refused = routes_.upgradeRefusal(request)) return refuseHandshake(socket, *refused);
    live_.accept(socket, request.header("Sec-WebSocket-Key"));
}

bool BoardServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    auto* guard = socket->findChild<ConnectionGuard*>();
    const RequestHead framing = guard ? guard->answered() : RequestHead{};
    const bool closeAfter = framing.closeAfter;
    // A client that leaves its answers unread while it keeps asking is cut off, so that what it
    // has not read stays bounded.
    if (guard && socket->bytesToWrite() > guard->limits().maxUnsent) {
        QMetaObject::invokeMethod(socket, &QTcpSocket::abort, Qt::QueuedConnection);
        return true;
    }

    const QUrl url = request.url();
    HttpRequest copy;
    copy.method = request.method();
    // HEAD is answered as GET is, without the body.
    const bool head = copy.method == Method::Head;
    if (head) copy.method = Method::Get;
    copy.path = url.path(QUrl::FullyEncoded).toLatin1();
    if (copy.path.isEmpty()) copy.path = "/";
    if (url.hasQuery()) copy.query = url.query(QUrl::FullyEncoded).toLatin1();
    // An absolute-form target names a host of its own, which must be the board's as much as
    // the Host header's.
    copy.targetHost = QString::fromLatin1(framing.targetHost);
    copy.peer = request.remoteAddress();
    copy.local = socket->localAddress();
    copy.headers = request.headers();
    copy.body = request.body();

    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    routes_.answer(std::move(copy), [responder, head, closeAfter,
                                     client = QPointer<QTcpSocket>(socket)](const Answer& answer) {
        if (!client) return;  // gone before its answer
        write(answer, head, closeAfter, std::move(*responder));
        // Out now, not after the notices to every viewer that a report may have set off.
        client->flush();
        if (closeAfter) client->disconnectFromHost();  // once the answer is out
    });
    return true;
}

void BoardServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    write(textAnswer(Status::NotFound, "404 not found"), false, false,
          makeResponder(request, socket));
}

void BoardServer::write(const Answer& answer, bool head, bool closeAfter,
                        QHttpServerResponder&& responder) {
    responder.writeStatusLine(answer.status);
    responder.writeHeader("Content-Type", answer.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(answer.body.size()));
    for (const auto& [name, value] : kEveryAnswer) responder.writeHeader(name, value);
    for (const auto& [name, value] : answer.headers) responder.writeHeader(name, value);
    if (closeAfter) responder.writeHeader("Connection", "close");
    responder.writeBody(head ? QByteArray() : answer.body);
}

}  // namespace sokuho::board
