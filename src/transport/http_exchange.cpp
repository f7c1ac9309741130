/*
 * Carries one request over a new socket and turns the signals that follow into a single verdict: a
 * complete answer head, or a failure with its kind. The handlers are connected before the
 * connection is opened, and the local wait then runs until one of them, or a time limit, finishes
 * it. The handlers share the reader, the failure and the certificate errors as locals captured by
 * reference, so they are disconnected before the function leaves. The failure is thrown only after
 * the socket has been aborted.
 */
#include "transport/http_exchange.h"

#include <QSslError>
#include <QSslSocket>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <optional>

#include "platform/cp932_text.h"
#include "transport/send_failure.h"
#include "transport/time_limit_text.h"
#include "transport/wait_for.h"

namespace sokuho {

namespace {

constexpr qsizetype kMaxReasonChars = 80;
constexpr qint64 kReadBufferBytes = 64 * 1024;

// Behind a plain HTTP proxy host is the proxy's, so the peer name comes first to keep the real
// server in the message.
QString where(const HttpHop& hop) {
    const std::string& name = hop.peerName.empty() ? hop.host : hop.peerName;
    return QString::fromStdString(name);
}

bool isSecureConnectionError(QAbstractSocket::SocketError error) {
    return error == QAbstractSocket::SslHandshakeFailedError ||
           error == QAbstractSocket::SslInternalError ||
           error == QAbstractSocket::SslInvalidUserDataError;
}

// Why the server's certificate was not believed, in the words of the checks that failed.
QString verificationText(const QList<QSslError>& errors) {
    // Several certificates of a chain can fail the same check, so a repeated text is listed once.
    QStringList texts;
    for (const QSslError& error : errors) {
        if (!texts.contains(error.errorString())) texts << error.errorString();
    }
    return texts.join(QStringLiteral("; "));
}

QString socketErrorText(QAbstractSocket::SocketError error, const HttpHop& hop,
                        const QString& detail) {
    const QString at =
        QString::fromStdString(hop.host) + QLatin1Char(':') + QString::number(hop.port);
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return QStringLiteral("connection refused by %1").arg(at);
        case QAbstractSocket::HostNotFoundError:
            return QStringLiteral("host not found: %1").arg(QString::fromStdString(hop.host));
        case QAbstractSocket::ProxyConnectionRefusedError:
        case QAbstractSocket::ProxyConnectionClosedError:
        case QAbstractSocket::ProxyConnectionTimeoutError:
        case QAbstractSocket::ProxyNotFoundError:
        case QAbstractSocket::ProxyProtocolError:
        case QAbstractSocket::ProxyAuthenticationRequiredError:
            return QStringLiteral("proxy failed: %1").arg(detail);
        case QAbstractSocket::NetworkError:
            // Both values go in with one arg() call, so a "%2" that happened to stand in the first
            // would not be replaced by the second.
            return QStringLiteral("network error with %1: %2").arg(at, detail);
        default:
            return QStringLiteral("sending to %1 failed: %2").arg(at, detail);
    }
}

}  // namespace

QString readableReason(const std::string& reason) {
    QString text = text::toUnicode(reason);
    // Control characters become blanks before simplified() runs, because it collapses only white
    // space: two control characters between "Not" and "Found" end up as one blank. A text over 80
    // characters is cut there and gets an ellipsis, 81 in all.
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
    }
    text = text.simplified();
    if (text.size() > kMaxReasonChars) text = text.left(kMaxReasonChars) + QChar(0x2026);
    return text;
}

HttpResponseReader exchangeHead(const HttpHop& hop, const std::string& request,
                                const ExchangeLimits& limits) {
    // Checked before a socket exists; trying again would not help, hence the kind.
    if (hop.tls && !QSslSocket::supportsSsl())
        throw SendFailure(QStringLiteral("secure connections are not available on this system"),
                          SendFailureKind::NeedsMending);

    std::unique_ptr<QTcpSocket> owned =
        hop.tls ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
    QTcpSocket* socket = owned.get();
    socket->setProxy(hop.socketProxy);
    // Once the head is in, nothing more is read; while a report sent from inside this wait holds
    // the loop, a body that never ends must not pile up here but wait in the network.
    socket->setReadBufferSize(kReadBufferBytes);

    LocalWait wait;
    HttpResponseReader reader;
    std::optional<QString> failure;
    // Stays retryable unless the error handler below finds that the secure connection was at
    // fault.
    SendFailureKind failureKind = SendFailureKind::Retryable;
    QList<QSslError> verificationErrors;
    // The first verdict stands: a later signal or time limit finds the wait finished and changes
    // nothing. An empty reason means success.
    const auto finishWith = [&](std::optional<QString> why) {
        if (wait.finished()) return;
        failure = std::move(why);
        wait.finish();
    };
    // What has arrived goes to the reader. The head decides: whatever the body does after it no
    // longer matters. After the end nothing is read any more.
    const auto readAnswer = [&](bool closed) {
        if (wait.finished()) return;
        const QByteArray data = socket->readAll();
        reader.feed(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
        // Once the peer has closed, no more bytes can come, so the reader is told that its input
        // has ended. Bytes that came with the close were fed just before, so a head completed by
        // them still counts.
        if (closed && !reader.headComplete()) reader.finish();
        if (reader.headComplete()) {
            finishWith(std::nullopt);
        } else if (reader.failed()) {
            finishWith(QString::fromStdString(reader.error()));
        }
    };
    const auto send = [&] { socket->write(request.data(), static_cast<qint64>(request.size())); };

    // Both limits are set up before the connection is opened. This one is stopped when the
    // connection is ready for the request, while the answer limit runs on through connecting,
    // sending and waiting.
    QTimer* connectLimit = wait.addLimit(limits.connectMs, [&] {
        finishWith(QStringLiteral("connecting to %1 timed out after %2")
                       .arg(where(hop), timeLimitText(limits.connectMs)));
    });
    wait.addLimit(limits.answerMs, [&] {
        finishWith(QStringLiteral("timed out after %1: no answer from %2")
                       .arg(timeLimitText(limits.answerMs), where(hop)));
    });
    if (hop.tls) {
        auto* secure = static_cast<QSslSocket*>(socket);
        QSslConfiguration configuration = hop.tlsConfiguration;
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);  // never less
        secure->setSslConfiguration(configuration);
        // Never ignored: a certificate that does not verify ends the handshake.
        QObject::connect(secure, &QSslSocket::sslErrors, wait.context(),
                         [&](const QList<QSslError>& errors) { verificationErrors = errors; });
        // Waits for encrypted rather than connected, which comes before the handshake; the request
        // must not be written until the certificate has been checked.
        QObject::connect(secure, &QSslSocket::encrypted, wait.context(), [&] {
            connectLimit->stop();
            send();
        });
    } else {
        QObject::connect(socket, &QTcpSocket::connected, wait.context(), [&] {
            connectLimit->stop();
            send();
        });
    }
    QObject::connect(socket, &QTcpSocket::readyRead, wait.context(), [&] { readAnswer(false); });
    QObject::connect(socket, &QTcpSocket::disconnected, wait.context(), [&] { readAnswer(true); });
    QObject::connect(
        socket, &QTcpSocket::errorOccurred, wait.context(),
        [&](QAbstractSocket::SocketError error) {
            // The peer closing is reported as an error, yet it can be the normal end of an answer,
            // so it goes to the reader instead of failing here.
            if (error == QAbstractSocket::RemoteHostClosedError) {
                readAnswer(true);
            } else if (isSecureConnectionError(error) || !verificationErrors.isEmpty()) {
                // Certificate errors collected earlier also mark the failure as one to mend,
                // whatever code the socket reports, and their texts explain more than the socket's
                // own.
                failureKind = SendFailureKind::NeedsMending;
                const QString why = verificationErrors.isEmpty()
                                        ? socket->errorString()
                                        : verificationText(verificationErrors);
                finishWith(
                    QStringLiteral("secure connection to %1 failed: %2").arg(where(hop), why));
            } else {
                finishWith(socketErrorText(error, hop, socket->errorString()));
            }
        });

    const QString host = QString::fromStdString(hop.host);
    const auto port = static_cast<quint16>(hop.port);
    if (hop.tls) {
        // The certificate is checked against the third argument, so a peer name that differs from
        // the host connected to is the one that must match.
        static_cast<QSslSocket*>(socket)->connectToHostEncrypted(
            host, port, QString::fromStdString(hop.peerName.empty() ? hop.host : hop.peerName));
    } else {
        socket->connectToHost(host, port);
    }
    wait.run();

    // Nothing more is read from this connection: the body is not needed, and an answer that
    // never ends must not keep it open.
    QObject::disconnect(socket, nullptr, wait.context(), nullptr);
    socket->abort();
    if (failure) throw SendFailure(*failure, failureKind);
    return reader;
}

}  // namespace sokuho
