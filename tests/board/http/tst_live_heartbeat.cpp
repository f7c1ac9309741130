// The live socket's heartbeats on the real sokuho-board, with an interval of 1 s: a viewer that
// completes the handshake and then answers nothing is dropped within two intervals, while one
// that answers the pings (as every browser does) stays and gets the page's beats; with
// heartbeats off nothing is sent on a quiet link and nobody is dropped.

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>
#include <memory>

#include "support/board_process.h"
#include "support/loopback_http_server.h"

using namespace sokuho;
using sokuho::test::BoardProcess;

namespace {

// A client that sends the handshake and then never says a word; what it is sent piles up
// unread in its socket.
std::unique_ptr<QTcpSocket> silentViewer(quint16 port) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (!socket->waitForConnected(5000)) return nullptr;
    socket->write(
        "GET /live HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
        "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
        "Sec-WebSocket-Version: 13\r\n\r\n");
    QElapsedTimer clock;
    clock.start();
    while (!socket->peek(64 * 1024).contains("\r\n\r\n") && clock.elapsed() < 5000)
        socket->waitForReadyRead(200);
    if (!socket->peek(64 * 1024).startsWith("HTTP/1.1 101 ")) return nullptr;
    return socket;
}

}  // namespace

class TstLiveHeartbeat : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::reachLoopbackDirectly(); }
    void aViewerThatAnswersNothingIsDropped();
    void withoutHeartbeatsAQuietLinkStaysQuiet();
};

void TstLiveHeartbeat::aViewerThatAnswersNothingIsDropped() {
    QTemporaryDir dir;
    BoardProcess board(dir.filePath(QStringLiteral("data")));
    QVERIFY2(board.start({"--heartbeat", "1"}), qPrintable(board.failure));

    QWebSocket answering;
    QSignalSpy connected(&answering, &QWebSocket::connected);
    QSignalSpy beats(&answering, &QWebSocket::textMessageReceived);
    answering.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/live").arg(board.port())));
    QVERIFY(connected.wait(10'000));
    const auto silent = silentViewer(board.port());
    QVERIFY(silent);
    QSignalSpy gone(silent.get(), &QTcpSocket::disconnected);

    // Two intervals and the time to write; the bound only keeps a broken board from hanging.
    QVERIFY(gone.count() > 0 || gone.wait(30'000));
    // It was sent the pings and beats it never answered.
    const QByteArray sent = silent->readAll();
    QVERIFY2(sent.contains(QByteArray("\x89\x00", 2)), sent.toHex(' ').constData());
    QVERIFY2(sent.contains("{\"topic\":\"beat\"}"), sent.constData());

    QCOMPARE(answering.state(), QAbstractSocket::ConnectedState);
    QVERIFY(beats.count() > 0 || beats.wait(10'000));
    for (const QList<QVariant>& beat : beats)
        QCOMPARE(beat.at(0).toString(), QStringLiteral("{\"topic\":\"beat\"}"));
    // And it stays past further heartbeats.
    const qsizetype seen = beats.count();
    QVERIFY(QTest::qWaitFor([&] { return beats.count() >= seen + 2; }, 20'000));
    QCOMPARE(answering.state(), QAbstractSocket::ConnectedState);
}

void TstLiveHeartbeat::withoutHeartbeatsAQuietLinkStaysQuiet() {
    QTemporaryDir dir;
    BoardProcess board(dir.filePath(QStringLiteral("data")));
    QVERIFY2(board.start({"--heartbeat", "0"}), qPrintable(board.failure));
    const auto silent = silentViewer(board.port());
    QVERIFY(silent);
    const QByteArray handshake = silent->readAll();
    // Long enough for several heartbeats of the shortest interval.
    QTest::qWait(3000);
    QCOMPARE(silent->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(silent->readAll(), QByteArray());
    QVERIFY(handshake.endsWith("\r\n\r\n"));
}

QTEST_GUILESS_MAIN(TstLiveHeartbeat)
#include "tst_live_heartbeat.moc"
