#pragma once
// The relay's one connection to the public board: HTTP/1.1 kept alive, plain or TLS, several
// requests in flight one after another on it (pipelined: the public board answers them in
// order), each request's bytes written as given, so the public board receives the very request
// the venue board stored. A TLS connection is used only once the public board's certificate and
// name have been verified: nothing is ever written in the clear to an https address, and
// nothing here can skip the verification.

#include <QByteArray>
#include <QObject>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <memory>

namespace sokuho::board {

class RelayLink : public QObject {
    Q_OBJECT
public:
    // `base`'s scheme, host and port say where to connect; `tls` what a secure connection
    // believes. The oldest request in flight must be answered within `timeoutMs` of its send
    // (of the connection's start, for the first).
    RelayLink(const QUrl& base, QSslConfiguration tls, int timeoutMs, QObject* parent = nullptr);
    ~RelayLink() override;

    // Sends one more request after those in flight; for each an answered() follows in order,
    // or one failed() ends them all.
    void send(const QByteArray& request);
    int inFlight() const { return int(unanswered_); }
    // Drops the connection and whatever is in flight, without a word.
    void reset();

signals:
    void answered(int status, const QByteArray& reason);
    // `untrusted`: the public board's certificate did not verify, which only the operator mends.
    void failed(const QString& why, bool untrusted);

private:
    struct Parser;
    void connectNow();
    void writePending();
    void read();
    void dropped();
    void fail(const QString& why, bool untrusted = false);

    QUrl base_;
    bool secure_;
    QSslSocket socket_;
    QTimer deadline_;
    QByteArray pending_;  // written once the connection is up
    std::size_t unanswered_ = 0;
    bool connected_ = false;  // up (and verified) for writing
    std::unique_ptr<Parser> parser_;
};

}  // namespace sokuho::board
