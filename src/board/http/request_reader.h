#pragma once
// Reads the requests of one connection from its bytes, as they arrive in whatever pieces, with
// llhttp (Node.js's HTTP/1.1 parser) in its strict mode: framing, lengths, chunked bodies and
// keep-alive are the parser's to decide, by RFC 9112. Added here: the limits of a request (a
// head over the limit is 431; a body over it 413, announced or as soon as the chunks add up to
// more), the answer that refuses what the parser could not read (400; 501 for a method it does
// not know), the target split as the routes read it, and which requests ask for a WebSocket.
//
// Nothing here knows of sockets: the connection feeds bytes in and acts on what comes out, and
// the fuzz target does the same without a network.

#include <QByteArray>
#include <QByteArrayView>
#include <memory>
#include <optional>

#include "board/http/http_request.h"

struct llhttp__internal_s;

namespace sokuho::board {

struct ReadRequest {
    HttpRequest request;       // HEAD read as GET, with `head` set; peer and local not set
    bool head = false;         // answered as GET without the body
    bool closeAfter = false;   // the connection ends with this request's answer
    bool webSocket = false;    // a GET asking to upgrade to a WebSocket: the last request read
    bool handshakeOk = false;  // with the version (13) and key a WebSocket handshake needs
};

class RequestReader {
public:
    explicit RequestReader(const RequestLimits& limits);
    ~RequestReader();
    RequestReader(const RequestReader&) = delete;
    RequestReader& operator=(const RequestReader&) = delete;

    struct Step {
        qsizetype used = 0;                  // bytes of the feed taken
        std::optional<ReadRequest> request;  // a request read to its end
        std::optional<Answer> refusal;       // the connection is refused: answer, then close
        qint64 announced = -1;               // the refused request's announced body length
    };

    // Reads from `bytes` up to the end of the next request, or all of them. After a refusal,
    // a WebSocket request or one that closes the connection, nothing more is read.
    Step read(QByteArrayView bytes);

    // A request has begun and not ended (its time limit runs).
    bool inRequest() const { return inMessage_; }
    bool done() const { return done_; }

private:
    struct Callbacks;
    void refuse(Step& step, Status status, const QByteArray& text);
    std::optional<Answer> parseFault() const;

    RequestLimits limits_;
    std::unique_ptr<llhttp__internal_s> parser_;
    ReadRequest current_;
    QByteArray target_;
    QByteArray field_;
    QByteArray value_;
    qint64 headBytes_ = 0;
    qint64 requestBytes_ = 0;
    bool inMessage_ = false;
    bool headDone_ = false;
    bool complete_ = false;
    bool done_ = false;
    std::optional<Answer> fault_;  // set by a callback that stopped the parser
    qint64 announced_ = -1;
};

// The request target as the routes read it: an absolute-form target's host apart, the path
// and the query percent-encoded, unreserved characters decoded (as URI normalisation does, so
// "/index%2Ehtml" is "/index.html").
void splitTarget(const QByteArray& target, HttpRequest& request);

}  // namespace sokuho::board
