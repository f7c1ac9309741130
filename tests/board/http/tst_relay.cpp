// A venue board relaying to a public board through a loopback proxy that breaks the link: cut,
// stalled, answering 500, the public board killed and started again, the venue board killed in
// a burst, a wrong secret, a certificate that does not verify. In each, once the relay has
// caught up, both stores hold the same requests in the same order with the same receipt times
// (nothing lost, nothing twice), and both boards show the same standings.

#include <QDir>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "board/http/relay_settings.h"
#include "messages/text_messages.h"
#include "support/board_process.h"
#include "support/link_proxy.h"
#include "support/race_script.h"
#include "support/temp_tls_certificates.h"
#include "transport/http_navigator.h"
#include "transport/http_poster.h"

using namespace sokuho;
using sokuho::test::BoardProcess;
using sokuho::test::LinkProxy;

namespace {

const std::string kBoundary = "--------121526090507123";
// Short waits, so that a cut of a second walks the backoff up to its ceiling.
const QStringList kFastRetry = {"--relay-retry", "0.02-0.3", "--relay-timeout", "1"};

// Every stored request of a board's store, oldest first, as one line each.
QStringList storedRequests(const QString& dataDir) {
    QStringList rows;
    const QString name = QStringLiteral("read-%1").arg(quintptr(&rows));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QDir(dataDir).filePath("board.sqlite"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(
                QStringLiteral("SELECT script, target, received_ms, content_type, body FROM "
                               "requests ORDER BY id"));
            while (q.next())
                rows << QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(q.value(0).toString(),
                                 QString::fromLatin1(q.value(1).toByteArray()),
                                 q.value(2).toString(), q.value(3).toString(),
                                 QString::fromUtf8(q.value(4).toByteArray().toBase64()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// A run's JSON without its version, which is each store's own id.
QJsonObject runWithoutVersion(BoardProcess& board) {
    QJsonObject run = board.json(
        QStringLiteral("/api/races/%1/runs/1").arg(QString::fromStdString(test::kRaceCode)));
    run.remove("version");
    return run;
}

}  // namespace

class TstRelay : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void theAddressIsShownWithoutItsSecret_data();
    void theAddressIsShownWithoutItsSecret();
    void theBackoffDoublesWithinItsBounds();
    void throughABrokenLinkEveryRequestArrivesOnce_data();
    void throughABrokenLinkEveryRequestArrivesOnce();
    void aPublicBoardKilledAndStartedAgainMissesNothing();
    void aVenueBoardKilledInABurstRepeatsNothing();
    void aRepeatIsAnswered200AndNotStored();
    void aWrongSecretIsARefusalThatKeepsEverything();
    void aCertificateThatDoesNotVerifyIsRefusedAndNothingGoesInTheClear();

private:
    bool startPublic(const QStringList& extra = {});
    bool startVenue(const QString& to, const QStringList& extra = kFastRetry);
    QString relayUrl(const QString& scheme = QStringLiteral("http")) const;
    // Sends report `i` of a long race (a start, then a finish) to the venue board.
    void report(int i);
    // Waits (bounded) for the venue's relay to have nothing left and be up; its last status.
    QJsonObject caughtUp();
    void compareBoards();
    // Waits (bounded) for the venue's relay to stop; its last status.
    QJsonObject refused();

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<BoardProcess> public_;
    std::unique_ptr<BoardProcess> venue_;
    std::unique_ptr<LinkProxy> proxy_;
    QString token_;
    HttpNavigator navigator_{5'000};
    HttpPoster poster_{HttpPoster::TimeLimits{5'000, 10'000}};
};

void TstRelay::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    public_ = std::make_unique<BoardProcess>(dir_->filePath("public"));
    venue_ = std::make_unique<BoardProcess>(dir_->filePath("venue"));
}

void TstRelay::cleanup() {
    venue_.reset();
    public_.reset();
    proxy_.reset();
    dir_.reset();
}

bool TstRelay::startPublic(const QStringList& extra) {
    if (!public_->start(QStringList{"--ingest-secret"} + extra)) return false;
    const QString url = QString::fromStdString(public_->uploaderUrl());
    token_ = url.section(QLatin1Char('/'), -2, -2);
    if (!proxy_) proxy_ = std::make_unique<LinkProxy>(public_->port());
    proxy_->setTarget(public_->port());
    return !token_.isEmpty() && proxy_->ok();
}

QString TstRelay::relayUrl(const QString& scheme) const {
    return QStringLiteral("%1://127.0.0.1:%2/zefa/%3/").arg(scheme).arg(proxy_->port()).arg(token_);
}

bool TstRelay::startVenue(const QString& to, const QStringList& extra) {
    return venue_->start(QStringList{"--relay-to", to} + extra);
}

void TstRelay::report(int i) {
    const int bib = i / 2 + 1;
    const QString line =
        i % 2 ? QStringLiteral("fin 1 %1 1:%2.%3").arg(bib).arg(10 + bib % 40).arg(bib % 90 + 10)
              : QStringLiteral("start 1 %1").arg(bib);
    navigator_.navigate(test::reportUrl(venue_->base(), line));
}

QJsonObject TstRelay::caughtUp() {
    QJsonObject status;
    QElapsedTimer bound;
    bound.start();
    while (bound.elapsed() < 60'000) {
        status = venue_->json("/api/relay");
        if (status.value("backlog").toInt(-1) == 0 && status.value("state") == "up") break;
        QTest::qWait(20);
    }
    return status;
}

QJsonObject TstRelay::refused() {
    QJsonObject status;
    QElapsedTimer bound;
    bound.start();
    while (bound.elapsed() < 30'000 && status.value("state") != "refused") {
        status = venue_->json("/api/relay");
        QTest::qWait(20);
    }
    return status;
}

void TstRelay::compareBoards() {
    const QJsonObject status = caughtUp();
    QCOMPARE(status.value("state").toString(), QStringLiteral("up"));
    QCOMPARE(status.value("backlog").toInt(), 0);
    const QStringList venue = storedRequests(dir_->filePath("venue"));
    QVERIFY(!venue.isEmpty());
    QCOMPARE(storedRequests(dir_->filePath("public")), venue);
    QCOMPARE(status.value("forwarded").toInt(), venue.size());
    QCOMPARE(runWithoutVersion(*public_), runWithoutVersion(*venue_));
}

void TstRelay::theAddressIsShownWithoutItsSecret_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("taken");
    QTest::newRow("secret") << "https://results.example.jp/zefa/s3cr3t/"
                            << "https://results.example.jp/zefa/***/" << true;
    QTest::newRow("port") << "http://127.0.0.1:8080/zefa/s3cr3t/"
                          << "http://127.0.0.1:8080/zefa/***/" << true;
    QTest::newRow("no secret") << "http://127.0.0.1:8080/zefa/"
                               << "http://127.0.0.1:8080/zefa/" << true;
    QTest::newRow("no slash") << "https://h/zefa/s3cr3t"
                              << "" << false;
    QTest::newRow("user") << "https://u:p@h/zefa/s3cr3t/"
                          << "" << false;
    QTest::newRow("query") << "https://h/zefa/s3cr3t/?a=1"
                           << "" << false;
    QTest::newRow("ftp") << "ftp://h/zefa/s3cr3t/"
                         << "" << false;
}

void TstRelay::theAddressIsShownWithoutItsSecret() {
    QFETCH(QString, url);
    QFETCH(QString, shown);
    QFETCH(bool, taken);
    const QUrl parsed(url, QUrl::StrictMode);
    QCOMPARE(board::relayAddressFault(parsed).isEmpty(), taken);
    if (taken) QCOMPARE(board::shownRelayAddress(parsed), shown);
}

void TstRelay::theBackoffDoublesWithinItsBounds() {
    const board::RelaySettings s;  // 0.5 s to 30 s
    QCOMPARE(board::retryDelayMs(s, 1, 0.0), 500);
    QCOMPARE(board::retryDelayMs(s, 1, 1.0), 500);
    QCOMPARE(board::retryDelayMs(s, 3, 0.0), 1000);
    QCOMPARE(board::retryDelayMs(s, 3, 1.0), 2000);
    QCOMPARE(board::retryDelayMs(s, 40, 1.0), 30'000);
    QCOMPARE(board::retryDelayMs(s, 40, 0.0), 15'000);
}

void TstRelay::throughABrokenLinkEveryRequestArrivesOnce_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("brokenMs");
    // The venue's ten seconds and ten minutes, scaled by the short backoff: a short break, and
    // one long enough for the backoff to sit at its ceiling.
    QTest::newRow("cut, short") << int(LinkProxy::Mode::Cut) << 300;
    QTest::newRow("cut, long") << int(LinkProxy::Mode::Cut) << 2500;
    QTest::newRow("stalled") << int(LinkProxy::Mode::Stall) << 2500;
    QTest::newRow("answering 500") << int(LinkProxy::Mode::Fail500) << 1500;
}

void TstRelay::throughABrokenLinkEveryRequestArrivesOnce() {
    QFETCH(int, mode);
    QFETCH(int, brokenMs);
    QVERIFY2(startPublic(), qPrintable(public_->failure));
    QVERIFY2(startVenue(relayUrl()), qPrintable(venue_->failure));
    for (int i = 0; i < 20; ++i) report(i);
    QVERIFY(public_
                ->put(QStringLiteral("/api/races/%1").arg(QString::fromStdString(test::kRaceCode)),
                      R"({"title": "第1回 大会"})")
                .size() > 0);
    proxy_->setMode(LinkProxy::Mode(mode));
    QElapsedTimer broken;
    broken.start();
    int i = 20;
    // The uploader goes on sending to the venue board, which answers as ever.
    while (broken.elapsed() < brokenMs) {
        report(i++);
        QTest::qWait(20);
    }
    venue_->put(QStringLiteral("/api/races/%1").arg(QString::fromStdString(test::kRaceCode)),
                R"j({"title": "第1回 大会 (途中)"})j");
    poster_.post(textMessageUrl(venue_->base(), "9:05:07"), kBoundary,
                 test::messageBody(kBoundary, QStringLiteral("スタート準備完了")));
    QCOMPARE(venue_->json("/api/relay").value("state").toString(), QStringLiteral("retrying"));
    proxy_->setMode(LinkProxy::Mode::Pass);
    for (int j = 0; j < 5; ++j) report(i++);
    compareBoards();
}

void TstRelay::aPublicBoardKilledAndStartedAgainMissesNothing() {
    QVERIFY2(startPublic(), qPrintable(public_->failure));
    QVERIFY2(startVenue(relayUrl()), qPrintable(venue_->failure));
    for (int i = 0; i < 30; ++i) report(i);
    public_->kill();
    for (int i = 30; i < 60; ++i) report(i);
    QVERIFY2(startPublic(), qPrintable(public_->failure));
    for (int i = 60; i < 70; ++i) report(i);
    compareBoards();
}

void TstRelay::aVenueBoardKilledInABurstRepeatsNothing() {
    QVERIFY2(startPublic(), qPrintable(public_->failure));
    QVERIFY2(startVenue(relayUrl()), qPrintable(venue_->failure));
    // Killed while the relay is forwarding the burst, then started again on the same store.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 40; ++i) report(round * 40 + i);
        venue_->kill();
        QVERIFY2(startVenue(relayUrl()), qPrintable(venue_->failure));
    }
    compareBoards();
}

void TstRelay::aRepeatIsAnswered200AndNotStored() {
    QVERIFY2(startPublic(), qPrintable(public_->failure));
    const std::string target = "/zefa/" + token_.toStdString() +
                               "/pravelon.php?tcode=AL2026121501&zek=001&run=1&status=START1";
    const auto send = [&](const char* seq) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, public_->port());
        if (!socket.waitForConnected(5000)) return QByteArray();
        socket.write("GET " + QByteArray::fromStdString(target) +
                     " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                     "Sokuho-Relay: 0123456789abcdef0123456789abcdef " +
                     QByteArray(seq) +
                     "\r\nSokuho-Relay-Received: 2026-12-18T01:02:03.456Z\r\n\r\n");
        QByteArray answer;
        while (!answer.contains("\r\n\r\n") && socket.waitForReadyRead(5000))
            answer += socket.readAll();
        return answer.left(12);
    };
    // The first of an origin is taken whatever came before it there.
    QCOMPARE(send("7 5"), QByteArray("HTTP/1.1 200"));
    QCOMPARE(send("7 5"), QByteArray("HTTP/1.1 200"));
    QCOMPARE(send("3 2"), QByteArray("HTTP/1.1 200"));
    // Its predecessor not taken (sent with it and lost): not stored, to come again after it.
    QCOMPARE(send("9 8"), QByteArray("HTTP/1.1 503"));
    QCOMPARE(send("8 7"), QByteArray("HTTP/1.1 200"));
    QCOMPARE(send("9 8"), QByteArray("HTTP/1.1 200"));
    for (const char* unreadable : {"x 1", "0", "10 10", "10 9 8"})
        QCOMPARE(send(unreadable), QByteArray("HTTP/1.1 400"));
    const QStringList stored = storedRequests(dir_->filePath("public"));
    QCOMPARE(stored.size(), 3);
    // The venue's receipt time, not the public board's.
    QVERIFY2(stored.first().contains(QString::number(
                 QDateTime::fromString("2026-12-18T01:02:03.456Z", Qt::ISODateWithMs)
                     .toMSecsSinceEpoch())),
             qPrintable(stored.first()));
}

void TstRelay::aWrongSecretIsARefusalThatKeepsEverything() {
    QVERIFY2(startPublic(), qPrintable(public_->failure));
    const QString wrong = QStringLiteral("0000wrongsecret0000");
    const QString to =
        QStringLiteral("http://127.0.0.1:%1/zefa/%2/").arg(proxy_->port()).arg(wrong);
    QVERIFY2(startVenue(to), qPrintable(venue_->failure));
    for (int i = 0; i < 6; ++i) report(i);
    const QJsonObject status = refused();
    QCOMPARE(status.value("state").toString(), QStringLiteral("refused"));
    QVERIFY2(status.value("lastError").toString().startsWith("403"),
             qPrintable(status.value("lastError").toString()));
    QCOMPARE(status.value("backlog").toInt(), 6);
    QCOMPARE(status.value("forwarded").toInt(), 0);
    QVERIFY(storedRequests(dir_->filePath("public")).isEmpty());
    // The secret shows nowhere the venue board shows anything.
    QCOMPARE(status.value("to").toString(),
             QStringLiteral("http://127.0.0.1:%1/zefa/***/").arg(proxy_->port()));
    QVERIFY(!venue_->get("/api/relay").contains(wrong.toUtf8()));
    QVERIFY(!venue_->get("/api/feed").contains(wrong.toUtf8()));
    venue_->stop();
    QVERIFY(!venue_->firstOutput().contains(wrong.toUtf8()));
    QVERIFY(!venue_->process().readAll().contains(wrong.toUtf8()));
    QVERIFY(!venue_->process().readAllStandardError().contains(wrong.toUtf8()));
}

void TstRelay::aCertificateThatDoesNotVerifyIsRefusedAndNothingGoesInTheClear() {
    if (!test::TempTlsCertificates::available()) QSKIP("openssl is not installed");
    test::TempTlsCertificates ca;
    QVERIFY2(ca.ok(), qPrintable(ca.error()));
    const auto server = ca.server(QStringLiteral("public"), QStringLiteral("IP:127.0.0.1"));
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.setCaCertificates(QSslCertificate::fromPath(ca.caFile()));
    public_->setTls(trusting);
    QVERIFY2(startPublic({"--tls-cert", server.certificateFile, "--tls-key", server.keyFile}),
             qPrintable(public_->failure));
    // Not trusted: the test's own authority is in no system store.
    QVERIFY2(startVenue(relayUrl("https")), qPrintable(venue_->failure));
    for (int i = 0; i < 4; ++i) report(i);
    const QJsonObject status = refused();
    QCOMPARE(status.value("state").toString(), QStringLiteral("refused"));
    QVERIFY2(status.value("lastError").toString().contains("certificate"),
             qPrintable(status.value("lastError").toString()));
    QVERIFY(storedRequests(dir_->filePath("public")).isEmpty());
    QVERIFY(!proxy_->sent().contains(token_.toLatin1()));
    QVERIFY(!proxy_->sent().contains("pravelon"));
    // Trusted by the file named: the same backlog goes through, encrypted.
    venue_->stop();
    QVERIFY2(startVenue(relayUrl("https"), kFastRetry + QStringList{"--relay-trust", ca.caFile()}),
             qPrintable(venue_->failure));
    for (int i = 4; i < 8; ++i) report(i);
    compareBoards();
    QVERIFY(!proxy_->sent().contains(token_.toLatin1()));
}

QTEST_GUILESS_MAIN(TstRelay)
#include "tst_relay.moc"
