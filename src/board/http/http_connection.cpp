#include "board/http/http_connection.h"

#include <QTcpSocket>
#include <algorithm>

#include "board/http/answer_writer.h"
#include "board/http/refusal_log.h"

namespace sokuho::board {

namespace {

// What the socket reads ahead of the reader: beyond it, the client waits for TCP.
constexpr qint64 kReadAhead = 64 * 1024;
constexpr qint64 kMostDrained = 64 * 1024 * 1024;

}  // namespace

HttpConnection::HttpConnection(QTcpSocket* socket, RequestHandler& handler,
                               const RequestLimits& limits, RefusalLog* refusals)
    : socket_(socket),
      handler_(handler),
      limits_(limits),
      refusals_(refusals),
      reader_(limits),
      peer_(socket->peerAddress()),
      local_(socket->localAddress()) {
    socket_->setParent(this);
    requestTimer_.setSingleShot(true);
    requestTimer_.setInterval(limits_.requestTimeoutMs);
    connect(&requestTimer_, &QTimer::timeout, socket_, &QTcpSocket::abort);
    idleTimer_.setSingleShot(true);
    idleTimer_.setInterval(limits_.idleTimeoutMs);
    connect(&idleTimer_, &QTimer::timeout, this, &HttpConnection::onIdle);
    idleTimer_.start();
    connect(socket_, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
}

void HttpConnection::start() {
    started_ = true;
    socket_->setReadBufferSize(kReadAhead);
    onReadyRead();
}

bool HttpConnection::idle() const {
    return socket_ && !upgrade_ && !draining_ && !reader_.inRequest() && waiting_.empty() &&
           input_.size() == inputAt_ && socket_->bytesToWrite() == 0;
}

void HttpConnection::evict() {
    if (socket_) socket_->abort();
}

void HttpConnection::onReadyRead() {
    if (!socket_ || !started_) return;
    if (draining_) {
        drained_ += socket_->readAll().size();
        if (drained_ > drainLimit_) socket_->abort();
        return;
    }
    if (closing_) {
        socket_->readAll();  // after the connection's last request: not read
        return;
    }
    idleTimer_.start();
    readRequests();
}

void HttpConnection::readRequests() {
    if (reading_) return;
    reading_ = true;
    while (socket_ && !closing_ && !upgrade_ && waiting_.size() < kMostWaiting) {
        if (inputAt_ == input_.size()) {
            // What is there, not a buffer of the most: most requests are a few hundred bytes.
            input_ = socket_->read(std::min(socket_->bytesAvailable(), kReadAhead));
            inputAt_ = 0;
            if (input_.isEmpty()) break;
        }
        if (!reader_.inRequest()) requestTimer_.start();
        RequestReader::Step step = reader_.read(QByteArrayView(input_).sliced(inputAt_));
        inputAt_ += step.used;
        if (!reader_.inRequest()) requestTimer_.stop();
        if (step.refusal) {
            refuse(*step.refusal, step.announced);
            break;
        }
        if (step.request) take(std::move(*step.request));
    }
    reading_ = false;
}

void HttpConnection::take(ReadRequest read) {
    read.request.peer = peer_;
    read.request.local = local_;
    // A client that leaves its answers unread while it keeps asking is cut off, so that what it
    // has not read stays bounded.
    if (socket_->bytesToWrite() > limits_.maxUnsent) {
        closing_ = true;
        QMetaObject::invokeMethod(socket_, &QTcpSocket::abort, Qt::QueuedConnection);
        return;
    }
    if (read.webSocket) {
        std::optional<Answer> refused =
            read.handshakeOk ? handler_.upgradeRefusal(read.request)
                             : textAnswer(Status::BadRequest,
                                          "400 a WebSocket handshake needs version 13 and a key");
        if (refused) {
            if (refusals_) refusals_->count(refused->status);
            closing_ = true;
            queue(*refused, false, true, false);
            return;
        }
        upgrade_ = std::move(read);
        writeReady();
        return;
    }
    const quint64 id = nextId_++;
    Waiting w;
    w.id = id;
    waiting_.push_back(std::move(w));
    const bool head = read.head;
    const bool closeAfter = read.closeAfter;
    if (closeAfter) closing_ = true;
    handler_.answer(std::move(read.request),
                    [self = QPointer<HttpConnection>(this), id, head, closeAfter](const Answer& a) {
                        if (self) self->answered(id, a, head, closeAfter);
                    });
}

void HttpConnection::refuse(const Answer& answer, qint64 announced) {
    if (refusals_) refusals_->count(answer.status);
    // A reset while the client still sends can destroy the answer before it is read, so a body
    // whose length was announced is drained whole (within bounds, for at most the drain time).
    drainLimit_ =
        std::min(std::max(announced, 16 * limits_.maxBody), kMostDrained) + limits_.maxHead();
    drained_ = input_.size() - inputAt_;
    input_.clear();
    inputAt_ = 0;
    closing_ = true;
    queue(answer, false, true, true);
}

void HttpConnection::queue(const Answer& answer, bool head, bool closeAfter, bool refusal) {
    Waiting w;
    w.id = nextId_++;
    w.ready = true;
    w.closeAfter = closeAfter;
    w.refusal = refusal;
    w.bytes = writtenAnswer(answer, head, closeAfter);
    waiting_.push_back(std::move(w));
    writeReady();
}

void HttpConnection::answered(quint64 id, const Answer& answer, bool head, bool closeAfter) {
    const auto it = std::find_if(waiting_.begin(), waiting_.end(),
                                 [id](const Waiting& w) { return w.id == id; });
    if (it == waiting_.end() || it->ready) return;  // answered twice, or the connection was cut
    it->ready = true;
    // Said in the answer's headers, so done too once it is out.
    it->closeAfter = closeAfter;
    it->bytes = writtenAnswer(answer, head, closeAfter);
    writeReady();
}

void HttpConnection::writeReady() {
    if (!socket_) return;
    bool wrote = false;
    while (!waiting_.empty() && waiting_.front().ready) {
        const Waiting w = std::move(waiting_.front());
        waiting_.pop_front();
        socket_->write(w.bytes);
        wrote = true;
        if (w.refusal) {
            waiting_.clear();
            draining_ = true;
            socket_->flush();
            // The client may still be sending; closing now could reset the connection before
            // it reads the answer. Drain a while, then close.
            requestTimer_.start(kDrainMs);
            return;
        }
        if (w.closeAfter) {
            waiting_.clear();
            socket_->flush();
            socket_->disconnectFromHost();  // once the answer is out
            return;
        }
    }
    // Out now, not after the notices to every viewer that a report may have set off.
    if (wrote) socket_->flush();
    if (waiting_.empty() && upgrade_) return becomeWebSocket();
    if (wrote && !closing_) readRequests();  // taken up again where too many were waiting
}

void HttpConnection::becomeWebSocket() {
    requestTimer_.stop();
    idleTimer_.stop();
    disconnect(socket_, nullptr, this, nullptr);
    QTcpSocket* socket = socket_;
    socket_ = nullptr;
    const QByteArray after = input_.mid(inputAt_);
    input_.clear();
    inputAt_ = 0;
    socket->setParent(nullptr);
    socket->setReadBufferSize(0);
    const QByteArray key = upgrade_->request.header("Sec-WebSocket-Key");
    handler_.upgraded(socket, key, after);
    deleteLater();
}

void HttpConnection::onIdle() {
    if (!socket_) return;
    if (reader_.inRequest() || !waiting_.empty()) {  // the request's own time limit applies
        idleTimer_.start();
        return;
    }
    // A client that does not read what it was sent gets no graceful close.
    if (socket_->bytesToWrite() > 0)
        socket_->abort();
    else
        socket_->disconnectFromHost();
}

}  // namespace sokuho::board
