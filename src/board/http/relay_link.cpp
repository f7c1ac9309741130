/*
 * Carries pipelined requests over one socket and matches answers to them by order alone, with
 * unanswered_ as the count. send opens a connection when there is none and holds the bytes in
 * pending_ until the socket may be written; read feeds what arrives to the parser and emits
 * answered for each finished answer. A time-out, or a drop that leaves requests unanswered, goes
 * through fail, which clears all state with reset before it emits failed. A listener may call send
 * or reset from inside answered, so the counters are settled before the signal goes out.
 */
#include "board/http/relay_link.h"

#include <llhttp.h>

#include <QNetworkProxy>
#include <QPointer>

namespace sokuho::board {

// The answers' parser: llhttp for responses, which knows every way an answer's end is told (a
// length, chunks, the close); the answers completed by one read are collected in order.
struct RelayLink::Parser {
    struct Done {
        int status;
        QByteArray reason;
        bool keepAlive;
    };
    llhttp_t parser;
    llhttp_settings_t settings;
    QByteArray reason;
    std::vector<Done> done;

    Parser() {
        llhttp_settings_init(&settings);
        // The reason phrase may come in pieces when it is split between two reads, so it is
        // appended here and cleared once the message is complete.
        settings.on_status = [](llhttp_t* p, const char* at, std::size_t length) {
            of(p).reason.append(at, qsizetype(length));
            return 0;
        };
        settings.on_message_complete = [](llhttp_t* p) {
            Parser& self = of(p);
            // An interim answer (100 Continue) is not the answer.
            if (p->status_code >= 200)
                self.done.push_back(
                    {p->status_code, self.reason, llhttp_should_keep_alive(p) != 0});
            self.reason.clear();
            return 0;
        };
        reset();
    }
    void reset() {
        // llhttp_init wipes the parser, its data pointer included, so data is set after it; the
        // callbacks find their Parser through that pointer.
        llhttp_init(&parser, HTTP_RESPONSE, &settings);
        parser.data = this;
        reason.clear();
        done.clear();
    }
    // False when what came is no HTTP answer.
    bool feed(const QByteArray& bytes) {
        return llhttp_execute(&parser, bytes.constData(), std::size_t(bytes.size())) == HPE_OK;
    }
    void end() { llhttp_finish(&parser); }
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
        // On a secure connection this signal only means that TCP is up. Writing waits for
        // encrypted, or the request and the secret in its path would be queued before the
        // certificate is verified.
        if (secure_) return;
        connected_ = true;
        writePending();
    });
    connect(&socket_, &QSslSocket::encrypted, this, [this] {
        connected_ = true;
        writePending();
    });
    connect(&socket_, &QSslSocket::readyRead, this, &RelayLink::read);
    connect(&socket_, &QSslSocket::disconnected, this, &RelayLink::dropped);
    connect(&socket_, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        // Never ignored: the connection ends here, before anything was written.
        fail(QStringLiteral("the public board's certificate does not verify: %1")
                 .arg(errors.isEmpty() ? QString() : errors.first().errorString()),
             true);
    });
    connect(&socket_, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError) return dropped();
        if (unanswered_ == 0) {
            connected_ = false;
            return;
        }
        fail(socket_.errorString(), e == QAbstractSocket::SslHandshakeFailedError);
    });
}

RelayLink::~RelayLink() {
    // Aborting emits disconnected, which would run dropped on an object half destroyed, so the
    // signals are cut first.
    socket_.disconnect(this);
    socket_.abort();
}

void RelayLink::send(const QByteArray& request) {
    const auto state = socket_.state();
    const bool up = connected_ && state == QAbstractSocket::ConnectedState;
    // A socket that is connected while connected_ is still false is in its TLS handshake: it
    // counts as coming, and the request joins pending_ instead of starting a new connection.
    const bool coming = !connected_ && (state == QAbstractSocket::HostLookupState ||
                                        state == QAbstractSocket::ConnectingState ||
                                        state == QAbstractSocket::ConnectedState);
    // Before the request counts: what the old connection says as it goes is nobody's answer.
    if (!up && !coming) {
        socket_.abort();
        connectNow();
    }
    pending_ += request;
    // The deadline belongs to the oldest unanswered request. Requests added behind it do not
    // extend it; read starts it afresh for the next one whenever an answer arrives.
    if (unanswered_++ == 0) deadline_.start();
    if (up) writePending();
}

void RelayLink::reset() {
    // Cleared before the abort, because abort emits disconnected and dropped would otherwise take
    // the old count for lost requests and report a failure.
    unanswered_ = 0;
    pending_.clear();
    deadline_.stop();
    connected_ = false;
    socket_.abort();
    parser_->reset();
}

void RelayLink::connectNow() {
    connected_ = false;
    parser_->reset();
    const int port = base_.port(secure_ ? 443 : 80);
    if (secure_)
        socket_.connectToHostEncrypted(base_.host(), quint16(port));
    else
        socket_.connectToHost(base_.host(), quint16(port));
}

void RelayLink::writePending() {
    if (pending_.isEmpty()) return;
    socket_.write(pending_);
    pending_.clear();
}

void RelayLink::read() {
    const QByteArray bytes = socket_.readAll();
    if (unanswered_ == 0) return;  // nothing asked: not an answer to anything
    const bool ok = parser_->feed(bytes);
    std::vector<Parser::Done> done;
    // Moved out of the parser first: a listener that calls reset clears the parser's own list,
    // which must not happen to the one being walked.
    done.swap(parser_->done);
    const QPointer<RelayLink> alive(this);
    for (const Parser::Done& d : done) {
        if (unanswered_ == 0) return;  // reset by a listener
        --unanswered_;
        if (unanswered_ > 0)
            deadline_.start();
        else
            deadline_.stop();
        if (!d.keepAlive) {
            // The public board closes after this one: what follows it is sent again.
            const std::size_t lost = unanswered_;
            unanswered_ = 0;
            pending_.clear();
            connected_ = false;
            socket_.disconnectFromHost();
            emit answered(d.status, d.reason);
            if (alive && lost > 0)
                emit failed(QStringLiteral("the public board closed the connection"), false);
            return;
        }
        emit answered(d.status, d.reason);
        if (!alive) return;
    }
    if (!ok) fail(QStringLiteral("the public board's answer is no HTTP"));
}

void RelayLink::dropped() {
    connected_ = false;
    if (unanswered_ == 0) return;
    parser_->end();
    std::vector<Parser::Done> done;
    done.swap(parser_->done);
    // An answer with neither a length nor chunks ends only when the connection closes, so
    // finishing the parser may complete it here. It is passed on when it settles the one request
    // left; with more outstanding, all of them fail together and are sent again.
    if (!done.empty() && unanswered_ == 1) {
        unanswered_ = 0;
        deadline_.stop();
        emit answered(done.front().status, done.front().reason);
        return;
    }
    fail(QStringLiteral("the connection was dropped"));
}

void RelayLink::fail(const QString& why, bool untrusted) {
    // An idle connection may go without a word, as the next send opens another. This also keeps
    // one fault from being reported twice when several socket signals tell of it.
    if (unanswered_ == 0) return;
    reset();
    emit failed(why, untrusted);
}

}  // namespace sokuho::board
