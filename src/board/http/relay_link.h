#pragma once
// The relay's one connection to the public board: HTTP/1.1 kept alive, plain or TLS, one
// request at a time, its bytes written as given (so the public board receives the very request
// the venue board stored). A TLS connection is used only once the public board's certificate
// and name have been verified: nothing is ever written in the clear to an https address, and
// nothing here can skip the verification.

#include <QByteArray>
#include <QObject>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace sokuho::board {

class RelayLink : public QObject {
    Q_OBJECT
public:
    // `base`'s scheme, host and port say where to connect; `tls` what a secure connection
    // believes. One exchange (connection, handshake, request and the whole answer) may take
    // `timeoutMs`.
    RelayLink(const QUrl& base, QSslConfiguration tls, int timeoutMs, QObject* parent = nullptr);
    ~RelayLink() override;

    // Sends one request; answered() or failed() follows, once.
    void send(const QByteArray& request);

signals:
    void answered(int status, const QByteArray& reason);
    // `untrusted`: the public board's certificate did not verify, which only the operator mends.
    void failed(const QString& why, bool untrusted);

private:
    struct Parser;
    void connectNow();
    void writeRequest();
    void read();
    void dropped();
    void fail(const QString& why, bool untrusted = false);
    void finish(int status, const QByteArray& reason, bool keepAlive);

    QUrl base_;
    bool secure_;
    QSslSocket socket_;
    QTimer deadline_;
    QByteArray pending_;
    bool busy_ = false;
    bool ready_ = false;  // connected (and verified) with nothing in flight
    std::unique_ptr<Parser> parser_;
};

}  // namespace sokuho::board
