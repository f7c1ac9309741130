// Report GETs and message POSTs over https, against loopback TLS servers whose certificates the
// test made with a throwaway authority: which servers are believed, which are refused and why,
// and that the uploader's requests carry none of the marks a browser adds.

#include <QSslSocket>
#include <QtTest>
#include <memory>
#include <string>

#include "platform/error.h"
#include "support/loopback_http_server.h"
#include "support/temp_tls_certificates.h"
#include "transport/http_navigator.h"
#include "transport/http_poster.h"
#include "transport/send_failure.h"

using sokuho::HttpNavigator;
using sokuho::HttpPoster;
using sokuho::SendFailureKind;
using sokuho::test::LoopbackHttpServer;
using sokuho::test::TempTlsCertificates;

Q_DECLARE_METATYPE(sokuho::SendFailureKind)

namespace {

const std::string kBoundary = "--------121526090507123";

std::string messageBody() {
    return "--" + kBoundary + "\r\n" +
           "Content-Disposition: form-data; name=\"fl\"; filename=\"upfaileMG.txt\"\r\n" +
           "Content-Type: FILE\r\n\r\nx\r\n\r\n--" + kBoundary + "--\r\n";
}

// The failure of a send, or a null string when it went; its kind in `kind`.
template <class Send>
QString failureOf(Send send, SendFailureKind* kind = nullptr) {
    try {
        send();
        return {};
    } catch (const sokuho::Error& e) {
        if (kind) *kind = sokuho::sendFailureKind(e);
        return e.text();
    }
}

enum class Method { Get, Post };

// One request by the uploader's GET or POST to `base` (a server's base URL), trusting `trusted`.
QString send(Method method, const QString& base, const QString& trusted,
             SendFailureKind* kind = nullptr) {
    if (method == Method::Get) {
        HttpNavigator navigator;
        navigator.setTrustedCertificateFile(trusted);
        return failureOf(
            [&] { navigator.navigate(base.toStdString() + "zefa/pravelon.php?zek=001"); }, kind);
    }
    HttpPoster poster;
    poster.setTrustedCertificateFile(trusted);
    return failureOf(
        [&] {
            poster.post(base.toStdString() + "zefa/KivratTextMSG.php?send=9:05:07", kBoundary,
                        messageBody());
        },
        kind);
}

}  // namespace

class TstHttpsTransport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void verifiesTheServer_data();
    void verifiesTheServer();
    void postsTheSameBytesOverTls();
    void carriesNoBrowserMarks_data();
    void carriesNoBrowserMarks();

private:
    std::unique_ptr<TempTlsCertificates> certificates_;
    TempTlsCertificates::Server board_;       // signed by the authority, for 127.0.0.1
    TempTlsCertificates::Server elsewhere_;   // signed by the authority, for another name
    TempTlsCertificates::Server selfSigned_;  // a venue board's certificate of its own
    QString notACertificate_;
};

void TstHttpsTransport::initTestCase() {
    sokuho::test::reachLoopbackDirectly();
    if (!QSslSocket::supportsSsl()) QSKIP("no TLS library on this machine");
    if (!TempTlsCertificates::available()) QSKIP("openssl is not installed");
    certificates_ = std::make_unique<TempTlsCertificates>();
    QVERIFY2(certificates_->ok(), qPrintable(certificates_->error()));
    board_ = certificates_->server(QStringLiteral("board"),
                                   QStringLiteral("IP:127.0.0.1,DNS:localhost"));
    elsewhere_ = certificates_->server(QStringLiteral("elsewhere"),
                                       QStringLiteral("DNS:board.example.invalid"));
    selfSigned_ =
        certificates_->server(QStringLiteral("venue"), QStringLiteral("IP:127.0.0.1"), true);
    for (const auto* made : {&board_, &elsewhere_, &selfSigned_})
        QVERIFY2(!made->certificateFile.isEmpty(), qPrintable(certificates_->error()));
    // A file that is there but holds no certificate: a private key.
    notACertificate_ = board_.keyFile;
}

void TstHttpsTransport::verifiesTheServer_data() {
    QTest::addColumn<QString>("server");   // board, elsewhere, venue
    QTest::addColumn<QString>("trusted");  // authority, venue, none, missing, key
    QTest::addColumn<QString>("reason");   // empty when it goes

    QTest::newRow("the authority trusted") << "board"
                                           << "authority" << QString();
    QTest::newRow("a self-signed board trusted as itself") << "venue"
                                                           << "venue" << QString();
    QTest::newRow("nothing trusted but the system's store")
        << "board"
        << "none"
        << "secure connection to 127.0.0.1 failed: The issuer certificate of a locally looked up "
           "certificate could not be found";
    QTest::newRow("a self-signed board, not trusted")
        << "venue"
        << "none"
        << "secure connection to 127.0.0.1 failed: The certificate is self-signed, and untrusted";
    QTest::newRow("a certificate for another name")
        << "elsewhere"
        << "authority"
        << "secure connection to 127.0.0.1 failed: The host name did not match any of the valid "
           "hosts for this certificate";
    QTest::newRow("the trusted file missing") << "board"
                                              << "missing"
                                              << "trusted certificate ";
    QTest::newRow("the trusted file holds no certificate") << "board"
                                                           << "key"
                                                           << "no PEM certificate in the file";
}

void TstHttpsTransport::verifiesTheServer() {
    QFETCH(QString, server);
    QFETCH(QString, trusted);
    QFETCH(QString, reason);
    const TempTlsCertificates::Server& certificate = server == QLatin1String("board") ? board_
                                                     : server == QLatin1String("venue")
                                                         ? selfSigned_
                                                         : elsewhere_;
    const QString trustFile = trusted == QLatin1String("authority") ? certificates_->caFile()
                              : trusted == QLatin1String("venue")   ? selfSigned_.certificateFile
                              : trusted == QLatin1String("missing")
                                  ? certificates_->caFile() + QStringLiteral(".gone")
                              : trusted == QLatin1String("key") ? notACertificate_
                                                                : QString();

    for (Method method : {Method::Get, Method::Post}) {
        const char* name = method == Method::Get ? "GET" : "POST";
        LoopbackHttpServer tls;
        QVERIFY(tls.startTls(certificate.configuration));
        SendFailureKind kind = SendFailureKind::Retryable;
        const QString failure = send(method, tls.baseUrl(), trustFile, &kind);
        if (reason.isEmpty()) {
            QVERIFY2(failure.isNull(), qPrintable(QStringLiteral("%1: %2").arg(name, failure)));
            QCOMPARE(tls.requests().size(), 1);
            continue;
        }
        QVERIFY2(failure.contains(reason), qPrintable(QStringLiteral("%1: %2").arg(name, failure)));
        // Only the operator can mend it, and the server saw not a byte of the request.
        QCOMPARE(kind, SendFailureKind::NeedsMending);
        QCOMPARE(tls.requests().size(), 0);
    }
}

void TstHttpsTransport::postsTheSameBytesOverTls() {
    // The server's script gets the very request it always got, but for the port in Host.
    LoopbackHttpServer plain;
    LoopbackHttpServer tls;
    QVERIFY(plain.start());
    QVERIFY(tls.startTls(board_.configuration));
    QCOMPARE(send(Method::Post, plain.baseUrl(), QString()), QString());
    QCOMPARE(send(Method::Post, tls.baseUrl(), certificates_->caFile()), QString());
    QCOMPARE(tls.requests().size(), 1);
    QByteArray overTls = tls.requests()[0].raw;
    overTls.replace("Host: 127.0.0.1:" + QByteArray::number(tls.port()),
                    "Host: 127.0.0.1:" + QByteArray::number(plain.port()));
    QCOMPARE(overTls, plain.requests()[0].raw);
}

void TstHttpsTransport::carriesNoBrowserMarks_data() {
    QTest::addColumn<bool>("secure");
    QTest::addColumn<int>("method");  // Method
    QTest::addColumn<bool>("redirected");
    QTest::newRow("GET") << false << int(Method::Get) << false;
    QTest::newRow("GET over https") << true << int(Method::Get) << false;
    QTest::newRow("GET after a redirect") << false << int(Method::Get) << true;
    QTest::newRow("GET over https after a redirect") << true << int(Method::Get) << true;
    QTest::newRow("POST") << false << int(Method::Post) << false;
    QTest::newRow("POST over https") << true << int(Method::Post) << false;
}

void TstHttpsTransport::carriesNoBrowserMarks() {
    // A board refuses an ingest request that looks like a web page's (Origin, Referer,
    // Sec-Fetch-*); the uploader's own must carry none, redirects followed included.
    QFETCH(bool, secure);
    QFETCH(int, method);
    QFETCH(bool, redirected);
    LoopbackHttpServer server;
    QVERIFY(secure ? server.startTls(board_.configuration) : server.start());
    if (redirected)
        server.setAnswerFor("/zefa/pravelon.php",
                            LoopbackHttpServer::Answer::redirect("/zefa/moved.php?zek=001"));
    QCOMPARE(send(Method(method), server.baseUrl(), certificates_->caFile()), QString());

    QCOMPARE(server.requests().size(), redirected ? 2 : 1);
    for (const LoopbackHttpServer::Request& request : server.requests()) {
        for (const auto& [name, value] : request.headers) {
            const QByteArray lower = name.toLower();
            QVERIFY2(lower != "origin" && lower != "referer" && !lower.startsWith("sec-fetch-"),
                     (name + ": " + value).constData());
        }
    }
}

QTEST_GUILESS_MAIN(TstHttpsTransport)
#include "tst_https_transport.moc"
