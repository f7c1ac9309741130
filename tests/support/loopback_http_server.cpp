/*
 * Serves scripted HTTP or HTTPS answers to a client under test and keeps the requests it got. Each
 * connection has its own buffer; onData() cuts a complete request from it, appends it to requests_
 * and calls answer(), which picks the reply by path or falls back on the default. A reply that was
 * written whole is noted on its request by markAnswered(). Serving runs on Qt signals and timers,
 * so the event loop must turn.
 */
#include "support/loopback_http_server.h"

#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace sokuho::test {

// Changes the environment of the whole process, and must run before the client reads these
// variables. Both spellings are cleared because programs differ in which one they look at.
void reachLoopbackDirectly() {
    for (const char* name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
}

namespace {

QByteArray reasonFor(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 408:
            return "Request Timeout";
        case 410:
            return "Gone";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// The length is taken from the body itself, and Connection: close matches the hang-up that follows
// in answer(). Extra headers come without a line end, which is added here.
QByteArray page(int status, const QList<QByteArray>& extraHeaders) {
    const QByteArray body = "<html><body>" + QByteArray::number(status) + "</body></html>";
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonFor(status) + "\r\n";
    out += "Content-Type: text/html\r\n";
    for (const QByteArray& header : extraHeaders) out += header + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out + body;
}

}  // namespace

QByteArray LoopbackHttpServer::Request::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

LoopbackHttpServer::LoopbackHttpServer(QObject* parent) : QObject(parent) {}

bool LoopbackHttpServer::start(const QHostAddress& address) {
    return listen(std::make_unique<QTcpServer>(), address);
}

bool LoopbackHttpServer::startTls(const QSslConfiguration& tls, const QHostAddress& address) {
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(tls);
    // A connection whose handshake fails never reaches onNewConnection(), so it is counted here
    // instead.
    connect(server.get(), &QSslServer::errorOccurred, this,
            [this](QSslSocket*, QAbstractSocket::SocketError) { ++failedHandshakes_; });
    tls_ = true;
    return listen(std::move(server), address);
}

bool LoopbackHttpServer::listen(std::unique_ptr<QTcpServer> server, const QHostAddress& address) {
    server_ = std::move(server);
    address_ = address;
    // A TLS connection is pending only once its handshake has passed.
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this,
            &LoopbackHttpServer::onNewConnection);
    // Port 0 lets the system choose; the choice is kept in port_ for baseUrl() and for listening
    // again in setAnswer().
    if (!server_->listen(address, 0)) return false;
    port_ = server_->serverPort();
    return true;
}

QString LoopbackHttpServer::host() const {
    if (address_.protocol() == QAbstractSocket::IPv6Protocol)
        return QLatin1Char('[') + address_.toString() + QLatin1Char(']');
    return address_.toString();
}

QString LoopbackHttpServer::baseUrl() const {
    return QStringLiteral("%1://%2:%3/")
        .arg(tls_ ? QStringLiteral("https") : QStringLiteral("http"), host())
        .arg(port_);
}

void LoopbackHttpServer::setAnswer(const Answer& answer) {
    defaultAnswer_ = answer;
    if (!server_) return;
    // Closing only stops new connections; sockets already accepted live on and may still be
    // answered. Another mode listens on the same port again, so URLs given out earlier stay right.
    if (answer.mode == Mode::Refuse)
        server_->close();
    else if (port_ != 0 && !server_->isListening())
        server_->listen(address_, port_);
}

void LoopbackHttpServer::setAnswerFor(const QByteArray& path, const Answer& answer) {
    pathAnswers_.insert(path, answer);
}

QList<QByteArray> LoopbackHttpServer::receivedTargets() const {
    QList<QByteArray> targets;
    for (const Request& request : requests_) targets << request.target;
    return targets;
}

void LoopbackHttpServer::onNewConnection() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        ++connections_;
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Shared with the handler below, so the bytes of a request split over several reads stay
        // together for this socket.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            onData(socket, *buffer);
        });
    }
}

void LoopbackHttpServer::onData(QTcpSocket* socket, QByteArray& buffer) {
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) return;

    Request request;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    request.version = requestLine.value(2);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) continue;
        const QByteArray name = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
    }
    // A head of 40 bytes, the 4 that end it and Content-Length 7 make 51. Without that header the
    // length stays 0 and the request ends with its head.
    const qsizetype total = headEnd + 4 + length;
    if (buffer.size() < total) return;

    request.body = buffer.mid(headEnd + 4, length);
    request.raw = buffer.left(total);
    buffer.remove(0, total);
    requests_.append(request);
    // The index also counts requests handed over before: with firstIndex_ 3 and two requests held,
    // the newest is 4. answer() reads the last request, so it must follow the append directly.
    answer(socket, firstIndex_ + requests_.size() - 1);
}

void LoopbackHttpServer::answer(QTcpSocket* socket, qsizetype index) {
    const QByteArray& target = requests_.last().target;
    const QByteArray path =
        target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    const Answer a = pathAnswers_.value(path, defaultAnswer_);
    // Captures by value, so the Slow timer can run its copy after answer() has returned. The state
    // is read first because disconnectFromHost() changes it; bytes still queued are sent before
    // the socket closes.
    const auto send = [this, socket, index](const QByteArray& bytes) {
        const bool open = socket->state() == QAbstractSocket::ConnectedState;
        const bool whole = socket->write(bytes) == bytes.size();
        socket->disconnectFromHost();
        if (open && whole) markAnswered(index, bytes);
    };
    switch (a.mode) {
        case Mode::Ok:
        case Mode::Refuse:  // a path still answered while nobody else listens
            send(page(a.status ? a.status : 200, {}));
            break;
        case Mode::Status:
            send(page(a.status ? a.status : 500, {}));
            break;
        case Mode::Redirect:
            send(page(a.status ? a.status : 302, {"Location: " + a.location}));
            break;
        // Nothing is sent and the connection stays open, so the request is never marked answered.
        case Mode::Stall:
            break;
        case Mode::Slow:
            // With the socket as context, the call is dropped if the client has gone and the
            // socket is deleted.
            QTimer::singleShot(a.delayMs, socket, [send, status = a.status] {
                send(page(status ? status : 200, {}));
            });
            break;
        case Mode::ContinueThenOk:
            // Written past send(), which would hang up; so the status recorded is the final one's,
            // not 100.
            socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            socket->flush();
            send(page(a.status ? a.status : 200, {}));
            break;
        case Mode::SetCookie:
            send(page(a.status ? a.status : 200, {"Set-Cookie: " + a.cookie}));
            break;
        case Mode::Raw:
            send(a.raw);
            break;
        case Mode::EndlessBody: {
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
            if (a.announcedLength > 0)
                head += "Content-Length: " + QByteArray::number(a.announcedLength) + "\r\n";
            head += "\r\n";
            const bool open = socket->state() == QAbstractSocket::ConnectedState;
            // Counted as answered once the head is written, as the body may go on for long or be
            // cut off by the client.
            if (open && socket->write(head) == head.size()) markAnswered(index, head);
            // Never more than announced, and never more than a bounded amount in a test.
            constexpr qint64 kMostEver = qint64(1) << 31;
            keepSendingBody(
                socket, a.announcedLength > 0 ? std::min(a.announcedLength, kMostEver) : kMostEver);
            break;
        }
    }
}

void LoopbackHttpServer::markAnswered(qsizetype index, const QByteArray& bytes) {
    // Recorded unless the requests were handed over meanwhile.
    if (index < firstIndex_ || index - firstIndex_ >= requests_.size()) return;
    Request& r = requests_[index - firstIndex_];
    r.answered = true;
    // "HTTP/1.1 " is 9 characters long, so the next three are the status; raw bytes that don't
    // start with HTTP/ give 0.
    r.answerStatus = bytes.startsWith("HTTP/") ? bytes.mid(9, 3).toInt() : 0;
}

void LoopbackHttpServer::keepSendingBody(QTcpSocket* socket, qint64 limit) {
    static const QByteArray piece(64 * 1024, 'x');
    // connect() below copies the lambda, and the shared counter keeps both copies on one total.
    auto sent = std::make_shared<qint64>(0);
    const auto more = [socket, limit, sent] {
        // Kept a little ahead of the wire, so memory stays flat however long the client reads.
        while (*sent < limit && socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() < 4 * piece.size()) {
            // A limit of 100,000 goes out as 65,536 and then 34,464 bytes.
            const qint64 n = std::min<qint64>(piece.size(), limit - *sent);
            socket->write(piece.constData(), n);
            *sent += n;
        }
        if (*sent >= limit) socket->disconnectFromHost();
    };
    // Each time bytes leave the socket, the queue is topped up; the direct call after it sends the
    // first pieces without waiting.
    connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
}

}  // namespace sokuho::test
