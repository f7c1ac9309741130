#include "board/http/relay_link.h"

#include <llhttp.h>

#include <QNetworkProxy>

namespace sokuho::board {

// The answer's parser: llhttp for responses, which knows every way an answer's end is told
// (a length, chunks, the close).
struct RelayLink::Parser {
    llhttp_t parser;
    llhttp_settings_t settings;
    QByteArray reason;
    bool complete = false;
    int status = 0;
    bool keepAlive = false;

    Parser() {
        llhttp_settings_init(&settings);
        settings.on_status = [](llhttp_t* p, const char* at, std::size_t length) {
            of(p).reason.append(at, qsizetype(length));
            return 0;
        };
        settings.on_message_complete = [](llhttp_t* p) {
            Parser& self = of(p);
            // An interim answer (100 Continue) is not the answer.
            if (p->status_code < 200) {
                self.reason.clear();
                return 0;
            }
            self.complete = true;
            self.status = p->status_code;
            self.keepAlive = llhttp_should_keep_alive(p) != 0;
            return int(HPE_PAUSED);
        };
        reset();
    }
    void reset() {
        llhttp_init(&parser, HTTP_RESPONSE, &settings);
        parser.data = this;
        reason.clear();
        complete = false;
        status = 0;
    }
    // False when what came is no HTTP answer.
    bool feed(const QByteArray& bytes) {
        const llhttp_errno_t e =
            llhttp_execute(&parser, bytes.constData(), std::size_t(bytes.size()));
        return e == HPE_OK || e == HPE_PAUSED;
    }
    void end() {
        if (!complete) llhttp_finish(&parser);
    }
    static Parser& of(llhttp_t* p) { return *static_cast<Parser*>(p->data); }
};

RelayLink::RelayLink(const QUrl& base, QSslConfiguration tls, int timeoutMs, QObject* parent)
    : QObject(parent),
      base_(base),
      secure_(base.scheme() == QLatin1String("https")),
      parser_(std::make_unique<Parser>()) {
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket_.setSslConfiguration(tls);
    socket_.setPeerVerifyName(base.host());
    socket_.setProxy(QNetworkProxy::NoProxy);
    deadline_.setSingleShot(true);
    deadline_.setInterval(timeoutMs);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("no answer within %1 s").arg(deadline_.interval() / 1000.0));
    });
    connect(&socket_, &QSslSocket::connected, this, [this] {
        if (!secure_) writeRequest();
    });
    connect(&socket_, &QSslSocket::encrypted, this, &RelayLink::writeRequest);
    connect(&socket_, &QSslSocket::readyRead, this, &RelayLink::read);
    connect(&socket_, &QSslSocket::disconnected, this, &RelayLink::dropped);
    connect(&socket_, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        // Never ignored: the connection ends here, before anything was written.
        fail(QStringLiteral("the public board's certificate does not verify: %1")
                 .arg(errors.isEmpty() ? QString() : errors.first().errorString()),
             true);
    });
    connect(&socket_, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (!busy_) {
            ready_ = false;
            return;
        }
        if (e == QAbstractSocket::RemoteHostClosedError) return dropped();
        const bool untrusted = e == QAbstractSocket::SslHandshakeFailedError;
        fail(socket_.errorString(), untrusted);
    });
}

RelayLink::~RelayLink() {
    socket_.disconnect(this);
    socket_.abort();
}

void RelayLink::send(const QByteArray& request) {
    const bool reuse = ready_ && socket_.state() == QAbstractSocket::ConnectedState;
    // Whatever the old connection says as it goes is nobody's answer.
    if (!reuse) socket_.abort();
    pending_ = request;
    busy_ = true;
    parser_->reset();
    deadline_.start();
    if (reuse) return writeRequest();
    connectNow();
}

void RelayLink::connectNow() {
    ready_ = false;
    const int port = base_.port(secure_ ? 443 : 80);
    if (secure_)
        socket_.connectToHostEncrypted(base_.host(), quint16(port));
    else
        socket_.connectToHost(base_.host(), quint16(port));
}

void RelayLink::writeRequest() {
    if (!busy_ || pending_.isEmpty()) return;
    socket_.write(pending_);
    pending_.clear();
}

void RelayLink::read() {
    const QByteArray bytes = socket_.readAll();
    if (!busy_) return;  // nothing asked: the connection is not ours to trust any more
    if (!parser_->feed(bytes)) return fail(QStringLiteral("the public board's answer is no HTTP"));
    if (parser_->complete) finish(parser_->status, parser_->reason, parser_->keepAlive);
}

void RelayLink::dropped() {
    ready_ = false;
    if (!busy_) return;
    parser_->end();
    if (parser_->complete) return finish(parser_->status, parser_->reason, false);
    fail(QStringLiteral("the connection was dropped"));
}

void RelayLink::fail(const QString& why, bool untrusted) {
    if (!busy_) return;
    busy_ = false;
    ready_ = false;
    deadline_.stop();
    pending_.clear();
    socket_.abort();
    emit failed(why, untrusted);
}

void RelayLink::finish(int status, const QByteArray& reason, bool keepAlive) {
    busy_ = false;
    deadline_.stop();
    ready_ = keepAlive;
    if (!keepAlive) socket_.disconnectFromHost();
    emit answered(status, reason);
}

}  // namespace sokuho::board
