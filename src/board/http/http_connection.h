#pragma once
// One client's connection: it owns its socket and its request reader, reads the requests in
// order, hands each to the handler and writes the answers in the order of the requests (a
// report answered after its commit holds back the answers behind it), each through the one
// writer of answers.
//
// Its bounds: a request must be read whole within the request time, a connection without a
// request is closed after the idle time, a client that leaves more than the unsent limit of its
// answers unread is cut off, and no more than a few requests wait for their answers at a time
// (the rest stay unread in the socket, whose read buffer is bounded, so a pipelining client is
// slowed down by TCP rather than buffered for). A refused request is answered and the
// connection closed after a short drain, so that the client reads the answer before the close.
//
// A WebSocket handshake, once the answers before it are out, hands the socket and the bytes
// after the handshake to the handler; the connection then goes.
//
// Everything it touches is its own or handed to it (socket, handler, limits, refusal count), so
// a connection can live on a thread of its own with its socket.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <optional>

#include "board/http/http_request.h"
#include "board/http/request_handler.h"
#include "board/http/request_reader.h"

class QTcpSocket;

namespace sokuho::board {

class RefusalLog;

class HttpConnection : public QObject {
    Q_OBJECT
public:
    // How many requests may wait for their answers before the connection stops reading.
    static constexpr std::size_t kMostWaiting = 32;
    // How long a refused client may go on sending before the connection is cut.
    static constexpr int kDrainMs = 2'000;

    // Takes `socket` (it becomes this object's child); reads once start() is called.
    HttpConnection(QTcpSocket* socket, RequestHandler& handler, const RequestLimits& limits,
                   RefusalLog* refusals = nullptr);

    void start();
    // No request in progress, nothing left to send: the connection may go to make room.
    bool idle() const;
    // Closes the connection now.
    void evict();
    QTcpSocket* socket() const { return socket_; }

private:
    struct Waiting {
        quint64 id = 0;
        bool ready = false;
        bool closeAfter = false;
        bool refusal = false;  // drain, then close
        QByteArray bytes;
    };

    void onReadyRead();
    void readRequests();
    void take(ReadRequest read);
    void refuse(const Answer& answer, qint64 announced);
    void queue(const Answer& answer, bool head, bool closeAfter, bool refusal);
    void answered(quint64 id, const Answer& answer, bool head, bool closeAfter);
    void writeReady();
    void becomeWebSocket();
    void onIdle();

    QTcpSocket* socket_;
    RequestHandler& handler_;
    RequestLimits limits_;
    QPointer<RefusalLog> refusals_;
    RequestReader reader_;
    QHostAddress peer_;
    QHostAddress local_;
    QByteArray input_;  // read from the socket; the reader has taken it up to inputAt_
    qsizetype inputAt_ = 0;
    std::deque<Waiting> waiting_;
    quint64 nextId_ = 0;
    std::optional<ReadRequest> upgrade_;  // a handshake waiting for the answers before it
    bool started_ = false;
    bool reading_ = false;
    bool closing_ = false;   // the last answer is queued: nothing more is read
    bool draining_ = false;  // refused: what the client still sends is read and dropped
    qint64 drained_ = 0;
    qint64 drainLimit_ = 0;
    QTimer requestTimer_;
    QTimer idleTimer_;
};

}  // namespace sokuho::board
