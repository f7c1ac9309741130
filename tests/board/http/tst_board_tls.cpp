// The real sokuho-board serving TLS with a certificate of a throwaway CA made for the test: the
// API, reports and the live socket over https and wss for a client that trusts the CA (and the
// live socket's close for a frame that is not masked), no connection for one that does not, only
// forward-secret AEAD suites on TLS 1.2 (with an EC and with an RSA key), and no start with a key
// file that others may read.

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslCipher>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "support/board_process.h"
#include "support/live_client.h"
#include "support/race_script.h"
#include "support/temp_tls_certificates.h"

using namespace sokuho;
using sokuho::test::BoardProcess;

class TstBoardTls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void apiReportsAndLiveNoticesOverTls();
    void anUnmaskedFrameOverTlsIsClosed();
    void aClientThatDoesNotTrustTheCertificateGetsNoAnswer();
    void onlyForwardSecretAeadSuitesAreTaken_data();
    void onlyForwardSecretAeadSuitesAreTaken();
    void aKeyFileOthersMayReadIsRefused();

private:
    QSslConfiguration trusting() const;
    // A GET over https; the status, the body in `body`.
    int get(const QString& url, QByteArray* body = nullptr);

    QTemporaryDir dir_;
    test::TempTlsCertificates ca_;
    test::TempTlsCertificates::Server ec_, rsa_;
    std::unique_ptr<BoardProcess> board_;
    std::unique_ptr<BoardProcess> rsaBoard_;  // the same, with an RSA key
    QNetworkAccessManager network_;
};

void TstBoardTls::initTestCase() {
    QVERIFY2(ca_.ok(), qPrintable(ca_.error()));
    const QString names = QStringLiteral("IP:127.0.0.1,DNS:localhost");
    ec_ = ca_.server(QStringLiteral("board"), names);
    QVERIFY2(!ec_.certificateFile.isEmpty(), qPrintable(ca_.error()));
    network_.setProxy(QNetworkProxy::NoProxy);
    board_ = std::make_unique<BoardProcess>(dir_.filePath(QStringLiteral("data")));
    board_->setTls(trusting());
    QVERIFY2(board_->start({"--tls-cert", ec_.certificateFile, "--tls-key", ec_.keyFile}),
             qPrintable(board_->failure));
    QVERIFY2(board_->origin().starts_with("https://"), board_->origin().c_str());
    rsa_ =
        ca_.server(QStringLiteral("board-rsa"), names, false, test::TempTlsCertificates::Key::Rsa);
    QVERIFY2(!rsa_.certificateFile.isEmpty(), qPrintable(ca_.error()));
    rsaBoard_ = std::make_unique<BoardProcess>(dir_.filePath(QStringLiteral("rsa")));
    QVERIFY2(rsaBoard_->start({"--tls-cert", rsa_.certificateFile, "--tls-key", rsa_.keyFile}),
             qPrintable(rsaBoard_->failure));
}

QSslConfiguration TstBoardTls::trusting() const {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificates(ca_.caFile());
    return config;
}

int TstBoardTls::get(const QString& url, QByteArray* body) {
    QNetworkRequest request{QUrl(url)};
    request.setSslConfiguration(trusting());
    std::unique_ptr<QNetworkReply> reply(network_.get(request));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!finished.wait(10'000)) return -1;
    if (body) *body = reply->readAll();
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

void TstBoardTls::apiReportsAndLiveNoticesOverTls() {
    const QString origin = QString::fromStdString(board_->origin());
    QByteArray body;
    QCOMPARE(get(origin + "/", &body), 200);
    QVERIFY(body.contains("<html"));

    test::LiveClient live;
    const QSslConfiguration trusted = trusting();
    QVERIFY(live.open(board_->port(), &trusted));

    // A report as the uploader sends it, over https.
    QCOMPARE(get(QString::fromStdString(test::reportUrl(board_->base(), "fin 1 7 1:00.00"))), 200);
    QVERIFY(live.waitForTexts());
    QVERIFY2(live.texts.at(0).contains(QLatin1String("\"topic\":\"run\"")),
             qPrintable(live.texts.at(0)));
    QCOMPARE(get(origin + "/api/races/AL2026121501/runs/1", &body), 200);
    QVERIFY2(body.contains("\"bib\":\"007\"") || body.contains("007"), body.constData());
}

void TstBoardTls::anUnmaskedFrameOverTlsIsClosed() {
    QSslSocket socket;
    socket.setSslConfiguration(trusting());
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), board_->port());
    QVERIFY(socket.waitForEncrypted(10'000));
    // The handshake and, in the same write, a text frame without a mask.
    socket.write(
        "GET /live HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
        "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
        "Sec-WebSocket-Version: 13\r\n\r\n\x81\x02hi");
    QByteArray data;
    QElapsedTimer clock;
    clock.start();
    while (socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 10'000) {
        socket.waitForReadyRead(200);
        data += socket.readAll();
    }
    data += socket.readAll();
    QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    QVERIFY2(data.startsWith("HTTP/1.1 101 "), data.constData());
    QCOMPARE(data.mid(data.indexOf("\r\n\r\n") + 4).toHex(' '), QByteArray("88 02 03 ea"));
}

void TstBoardTls::aClientThatDoesNotTrustTheCertificateGetsNoAnswer() {
    QSslSocket socket;
    QSignalSpy errors(&socket, &QSslSocket::sslErrors);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), board_->port());
    QVERIFY(!socket.waitForEncrypted(10'000));
    QVERIFY(errors.count() > 0);
    QCOMPARE(board_->feed().size(), 1);  // the report of the test before, nothing more
}

// A client that offers only the suites of a row. TLS 1.2 takes an ephemeral elliptic-curve key
// exchange with AES-GCM or ChaCha20-Poly1305; a static RSA key exchange (no forward secrecy) or a
// CBC cipher is refused, even when the client offers nothing else.
void TstBoardTls::onlyForwardSecretAeadSuitesAreTaken_data() {
    QTest::addColumn<bool>("rsa");             // to the board with the RSA key, else the EC one
    QTest::addColumn<QStringList>("offered");  // empty: the client's default TLS 1.3 suites
    QTest::addColumn<bool>("taken");
    const QStringList tls13;
    QTest::newRow("static RSA with AES-GCM") << true << QStringList{"AES128-GCM-SHA256"} << false;
    QTest::newRow("static RSA with CBC") << true << QStringList{"AES256-SHA"} << false;
    QTest::newRow("static RSA and CBC offered together")
        << true << QStringList{"AES128-GCM-SHA256", "ECDHE-RSA-AES128-SHA"} << false;
    QTest::newRow("ECDHE-RSA with CBC and SHA-1")
        << true << QStringList{"ECDHE-RSA-AES128-SHA"} << false;
    QTest::newRow("ECDHE-RSA with CBC and SHA-256")
        << true << QStringList{"ECDHE-RSA-AES128-SHA256"} << false;
    QTest::newRow("ECDHE-ECDSA with CBC")
        << false << QStringList{"ECDHE-ECDSA-AES256-SHA"} << false;
    QTest::newRow("ECDHE-RSA with AES-GCM")
        << true << QStringList{"ECDHE-RSA-AES128-GCM-SHA256"} << true;
    QTest::newRow("ECDHE-RSA with ChaCha20-Poly1305")
        << true << QStringList{"ECDHE-RSA-CHACHA20-POLY1305"} << true;
    QTest::newRow("ECDHE-ECDSA with AES-256-GCM")
        << false << QStringList{"ECDHE-ECDSA-AES256-GCM-SHA384"} << true;
    QTest::newRow("TLS 1.3, RSA key") << true << tls13 << true;
    QTest::newRow("TLS 1.3, EC key") << false << tls13 << true;
}

void TstBoardTls::onlyForwardSecretAeadSuitesAreTaken() {
    QFETCH(bool, rsa);
    QFETCH(QStringList, offered);
    QFETCH(bool, taken);
    QSslConfiguration config = trusting();
    if (offered.isEmpty()) {
        config.setProtocol(QSsl::TlsV1_3);
    } else {
        config.setProtocol(QSsl::TlsV1_2);
        QList<QSslCipher> ciphers;
        for (const QString& name : offered) {
            const QSslCipher cipher(name);
            QVERIFY2(!cipher.isNull(), qPrintable(name + " is not one this client can offer"));
            ciphers << cipher;
        }
        config.setCiphers(ciphers);
    }
    QSslSocket socket;
    socket.setSslConfiguration(config);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), (rsa ? rsaBoard_ : board_)->port());
    const bool encrypted = socket.waitForEncrypted(10'000);
    QVERIFY2(encrypted == taken,
             qPrintable(socket.sessionCipher().name() + ' ' + socket.errorString()));
    if (!taken) return;
    if (offered.isEmpty())
        QCOMPARE(socket.sessionProtocol(), QSsl::TlsV1_3);
    else
        QCOMPARE(socket.sessionCipher().name(), offered.first());
}

void TstBoardTls::aKeyFileOthersMayReadIsRefused() {
    const QString open = dir_.filePath(QStringLiteral("open.key"));
    QVERIFY(QFile::copy(ec_.keyFile, open));
    QVERIFY(QFile::setPermissions(
        open, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    BoardProcess second(dir_.filePath(QStringLiteral("other")));
    QVERIFY(!second.start({"--tls-cert", ec_.certificateFile, "--tls-key", open}));
    QCOMPARE(second.process().state(), QProcess::NotRunning);
    QCOMPARE(second.process().exitCode(), 2);
    QVERIFY2(second.failure.contains(QLatin1String("may be read by others")),
             qPrintable(second.failure));
}

QTEST_GUILESS_MAIN(TstBoardTls)
#include "tst_board_tls.moc"
