#pragma once
// Follows the requests on one connection as their bytes arrive, ahead of Qt's HTTP server, and
// tells what each head asks of the connection: to be closed after its answer (Connection: close,
// HTTP/1.0 without keep-alive), to become a WebSocket, or nothing at all because its framing is
// ambiguous (two different Content-Length values, Content-Length with Transfer-Encoding), which
// a proxy in front may have read differently, or too long (over the head limit) to be read.
//
// Only heads and Content-Length bodies are followed; after a chunked body the scanner stops, and
// its request is the connection's last.

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

#include "board/http/http_request.h"

namespace sokuho::board {

struct RequestHead {
    QByteArray fault;          // why the framing is refused (answered 400); empty when it is not
    bool tooLarge = false;     // the head runs past the limit (answered 431); nothing else is set
    bool closeAfter = false;   // the connection ends with this request's answer
    bool webSocket = false;    // a GET asking to upgrade to a WebSocket
    bool handshakeOk = false;  // with the version (13) and key a WebSocket handshake needs
    qint64 contentLength = 0;
    QByteArray targetHost;  // the host[:port] of an absolute-form target; empty for a path
};

class RequestScanner {
public:
    explicit RequestScanner(qsizetype maxHead) : maxHead_(maxHead) {}

    // The heads completed by these bytes, in order.
    std::vector<RequestHead> feed(QByteArrayView bytes);

    // After a head that asks for a WebSocket (the board answers those itself, and it is the last
    // head this scanner reads): that head whole, and where it ended in the bytes of the feed
    // that completed it. Kept here rather than in each head: a connection may hold thousands of
    // heads unanswered.
    QByteArray takeHandshake() { return std::move(handshake_); }
    qsizetype handshakeEnd() const { return handshakeEnd_; }

private:
    qsizetype maxHead_;
    QByteArray head_;
    QByteArray handshake_;
    qsizetype handshakeEnd_ = 0;
    qint64 bodyLeft_ = 0;
    bool lost_ = false;  // past a body whose end this scanner does not know
};

// The head of one request, its request line first.
RequestHead readHead(const QByteArray& head);

// A GET's head as the routes read a request: method, path, query, target host and headers.
HttpRequest requestOfHead(const QByteArray& head);

}  // namespace sokuho::board
