#pragma once
// A small HTTP server inside the test process, on a loopback address and a port the system
// picks, plain or over TLS (Qt's QSslServer, with a certificate the test made). It runs in the
// test's own event loop: the clients under test wait in local event loops, so the server answers
// while they wait. Every request is recorded with its raw bytes; the answer follows a script set
// per server or per path.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <QTcpServer>
#include <memory>
#include <string>
#include <utility>

namespace sokuho::test {

class LoopbackHttpServer : public QObject {
public:
    enum class Mode {
        Ok,              // 200 with a short page
        Status,          // the given status with a short page
        Redirect,        // the given status (302 unless set) with "Location: <location>"
        Refuse,          // nobody listens: the listening socket is closed until another
                         // mode is set, which listens again on the same port
        Stall,           // accepts and reads, never answers
        Slow,            // 200 after delayMs
        ContinueThenOk,  // "100 Continue", then 200
        SetCookie,       // 200 with "Set-Cookie: <cookie>"
        Raw,             // the raw bytes as they are, then the connection is closed
        EndlessBody,     // 200 whose body keeps coming until the client leaves; with a
                         // Content-Length of announcedLength when that is set
    };

    struct Answer {
        Mode mode = Mode::Ok;
        int status = 0;  // 0: the mode's usual status
        QByteArray location;
        int delayMs = 0;
        QByteArray cookie;
        QByteArray raw;
        qint64 announcedLength = 0;

        static Answer of(Mode mode, int status = 0) {
            Answer a;
            a.mode = mode;
            a.status = status;
            return a;
        }
        static Answer withStatus(int status) { return of(Mode::Status, status); }
        static Answer redirect(const QByteArray& location, int status = 302) {
            Answer a = of(Mode::Redirect, status);
            a.location = location;
            return a;
        }
        static Answer slow(int delayMs) {
            Answer a = of(Mode::Slow);
            a.delayMs = delayMs;
            return a;
        }
        static Answer setCookie(const QByteArray& cookie) {
            Answer a = of(Mode::SetCookie);
            a.cookie = cookie;
            return a;
        }
        static Answer endlessBody(qint64 announcedLength = 0) {
            Answer a = of(Mode::EndlessBody);
            a.announcedLength = announcedLength;
            return a;
        }
        static Answer rawBytes(const QByteArray& bytes) {
            Answer a = of(Mode::Raw);
            a.raw = bytes;
            return a;
        }
    };

    struct Request {
        QByteArray method, target, version;
        QList<QPair<QByteArray, QByteArray>> headers;  // in order, names as sent
        QByteArray body;
        QByteArray raw;                                   // every byte of the request as it arrived
        QByteArray header(const QByteArray& name) const;  // first value, any case of name
        // The answer went out whole on a connection that was still open, with this status
        // (0 for raw bytes). A stalled request, or a slow one whose client left, stays false.
        // An endless body counts as answered once its head went out.
        bool answered = false;
        int answerStatus = 0;
    };

    explicit LoopbackHttpServer(QObject* parent = nullptr);

    // Listens on a port the system picks. False when the address is not available.
    bool start(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    // The same over TLS, with the server's certificate and key in `tls`.
    bool startTls(const QSslConfiguration& tls,
                  const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    quint16 port() const { return port_; }
    // "127.0.0.1" or "[::1]"
    QString host() const;
    // "http://127.0.0.1:<port>/", or "https://..." over TLS
    QString baseUrl() const;
    std::string baseUrlBytes() const { return baseUrl().toStdString(); }

    void setMode(Mode mode) { setAnswer(Answer::of(mode)); }
    // The answer for every path without one of its own.
    void setAnswer(const Answer& answer);
    // The answer for one path (the target up to its "?").
    void setAnswerFor(const QByteArray& path, const Answer& answer);

    const QList<Request>& requests() const { return requests_; }
    // Hands over the requests recorded so far and forgets them (long runs keep memory flat).
    QList<Request> takeRequests() {
        firstIndex_ += requests_.size();
        return std::exchange(requests_, {});
    }
    QList<QByteArray> receivedTargets() const;
    // Connections taken (over TLS: those whose handshake passed), and those whose handshake
    // failed.
    int connectionCount() const { return connections_; }
    int failedHandshakes() const { return failedHandshakes_; }

private:
    bool listen(std::unique_ptr<QTcpServer> server, const QHostAddress& address);
    void onNewConnection();
    void onData(class QTcpSocket* socket, QByteArray& buffer);
    void answer(class QTcpSocket* socket, qsizetype index);
    void markAnswered(qsizetype index, const QByteArray& bytes);
    static void keepSendingBody(class QTcpSocket* socket, qint64 limit);

    std::unique_ptr<QTcpServer> server_;
    bool tls_ = false;
    QHostAddress address_;
    quint16 port_ = 0;
    Answer defaultAnswer_;
    QHash<QByteArray, Answer> pathAnswers_;
    QList<Request> requests_;
    qsizetype firstIndex_ = 0;  // the running number of requests_[0]
    int connections_ = 0;
    int failedHandshakes_ = 0;
};

// Clears the proxy settings of the environment, so that requests to a loopback server go to it
// directly even on a machine with a proxy set, never to the proxy's host. Programs the caller
// starts afterwards inherit it.
void reachLoopbackDirectly();

}  // namespace sokuho::test
