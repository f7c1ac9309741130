// The real sokuho-board on a loopback port, spoken to byte by byte: how it frames requests and
// answers (closing when asked, HEAD, ambiguous or malformed lengths, chunked bodies over the
// limit, heads too long, pipelined floods, WebSocket handshakes, also behind a request),
// the live socket's frames (pings, closes, and frames that break the protocol), idle
// connections closed, a client that never reads kept small, and the uploader's report taken
// while the connections from this machine are all held by idle sockets.

#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

#include "board/http/open_file_limit.h"
#include "support/board_process.h"
#include "support/process_memory.h"
#include "support/race_script.h"
#include "transport/http_navigator.h"

using namespace sokuho;
using sokuho::test::BoardProcess;

namespace {

// What came back on one connection: the answers as far as they could be read, and whether the
// board closed the connection after them.
struct Exchange {
    QList<QByteArray> statusLines;
    QList<QByteArray> heads;
    QList<QByteArray> bodies;
    bool closed = false;
};

// Reads answers until `count` are in (Content-Length framed; the first without its body when
// it answers HEAD), then waits up to `closeWaitMs` to see whether the board closes the
// connection. Bytes after the last answer are kept as one more body.
Exchange readAnswers(QTcpSocket& socket, int count, int closeWaitMs, bool firstIsHead) {
    Exchange e;
    QByteArray data;
    QElapsedTimer clock;
    clock.start();
    while (e.statusLines.size() < count && clock.elapsed() < 10'000) {
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end >= 0) {
            const QByteArray head = data.left(end);
            const qsizetype at = head.toLower().indexOf("\r\ncontent-length:");
            const qint64 length =
                at < 0 ? 0 : head.mid(at + 17).split('\r').first().trimmed().toLongLong();
            const qint64 bodyLength = firstIsHead && e.statusLines.isEmpty() ? 0 : length;
            if (data.size() >= end + 4 + bodyLength) {
                e.statusLines << head.split('\r').first();
                e.heads << head;
                e.bodies << data.mid(end + 4, bodyLength);
                data.remove(0, end + 4 + bodyLength);
                continue;
            }
        }
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        if (socket.bytesAvailable() == 0) socket.waitForReadyRead(200);
        data += socket.readAll();
    }
    if (socket.state() == QAbstractSocket::ConnectedState) socket.waitForDisconnected(closeWaitMs);
    data += socket.readAll();
    if (!data.isEmpty()) e.bodies << data;
    e.closed = socket.state() != QAbstractSocket::ConnectedState;
    return e;
}

}  // namespace

class TstBoardFraming : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void framesAsRfc9112Says_data();
    void framesAsRfc9112Says();
    void liveSocketFrames_data();
    void liveSocketFrames();
    void anIdleConnectionIsClosed();
    void aClientThatNeverReadsStaysSmall();
    void idleSocketsDoNotLockTheUploaderOut();

private:
    QTcpSocket* connectToBoard();

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<BoardProcess> board_;
    HttpNavigator navigator_{5'000};
};

void TstBoardFraming::initTestCase() {
    // As many sockets as the board may be made to hold from this machine, and some more.
    sokuho::board::raiseOpenFileLimit();

    dir_ = std::make_unique<QTemporaryDir>();
    board_ = std::make_unique<BoardProcess>(dir_->filePath(QStringLiteral("data")));
    QVERIFY2(board_->start({"--idle-timeout", "2"}), qPrintable(board_->failure));
}

void TstBoardFraming::cleanupTestCase() {
    board_.reset();
}

QTcpSocket* TstBoardFraming::connectToBoard() {
    auto* socket = new QTcpSocket(this);
    socket->connectToHost(QHostAddress::LocalHost, board_->port());
    if (!socket->waitForConnected(5000)) return nullptr;
    return socket;
}

void TstBoardFraming::framesAsRfc9112Says_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answers");  // the status codes, in order, separated by " "
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("bodyAfter");  // bytes after the last answer's announced body

    const QByteArray get = "GET /api/races HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    QTest::newRow("keep-alive: a second answer on the same connection")
        << get + "\r\n" + get + "\r\n"
        << QByteArray("200 200") << false << false;
    QTest::newRow("Connection: close") << get + "Connection: close\r\n\r\n" + get + "\r\n"
                                       << QByteArray("200") << true << false;
    QTest::newRow("HTTP/1.0 without keep-alive")
        << QByteArray("GET /api/races HTTP/1.0\r\n\r\n") << QByteArray("200") << true << false;
    QTest::newRow("HTTP/1.0 with keep-alive")
        << QByteArray("GET /api/races HTTP/1.0\r\nConnection: keep-alive\r\n\r\n")
        << QByteArray("200") << false << false;
    QTest::newRow("HEAD: the headers of GET, no body, then the next answer")
        << QByteArray("HEAD /api/races HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") + get + "\r\n"
        << QByteArray("200 200") << false << false;
    QTest::newRow("HEAD of the page")
        << QByteArray("HEAD / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
        << QByteArray("200") << true << false;
    QTest::newRow("two different Content-Length values")
        << QByteArray(
               "POST /zefa/KivratTextMSG.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
               "Content-Length: 5\r\nContent-Length: 10\r\n\r\nhello")
        << QByteArray("400") << true << false;
    QTest::newRow("Content-Length and Transfer-Encoding")
        << QByteArray(
               "POST /zefa/KivratTextMSG.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
               "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
        << QByteArray("400") << true << false;
    QTest::newRow("absolute-form target for another host")
        << QByteArray("GET http://evil.example/api/races HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        << QByteArray("421") << false << false;
    QTest::newRow("absolute-form target for the board")
        << QByteArray("GET http://localhost/api/races HTTP/1.1\r\nHost: localhost\r\n\r\n")
        << QByteArray("200") << false << false;
    QTest::newRow("foreign Host") << QByteArray(
                                         "GET /api/races HTTP/1.1\r\nHost: evil.example\r\n\r\n")
                                  << QByteArray("421") << false << false;
    QTest::newRow("WebSocket handshake without a version")
        << QByteArray(
               "GET /live HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
               "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n")
        << QByteArray("400") << true << false;
    QTest::newRow("WebSocket handshake without a key")
        << QByteArray(
               "GET /live HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
               "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n\r\n")
        << QByteArray("400") << true << false;
    QTest::newRow("WebSocket handshake for a path that is no WebSocket")
        << QByteArray(
               "GET /api/races HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
               "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
               "Sec-WebSocket-Version: 13\r\n\r\n")
        << QByteArray("404") << true << false;
    QTest::newRow("WebSocket handshake naming another host")
        << QByteArray(
               "GET /live HTTP/1.1\r\nHost: evil.example\r\nUpgrade: websocket\r\n"
               "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
               "Sec-WebSocket-Version: 13\r\n\r\n")
        << QByteArray("421") << true << false;
    QTest::newRow("a chunked body over 64 KiB: 413 once the chunks add up to more")
        << QByteArray(
               "POST /zefa/KivratTextMSG.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
               "Transfer-Encoding: chunked\r\n\r\n") +
               QByteArray("1000\r\n" + QByteArray(0x1000, 'x') + "\r\n").repeated(20) + "0\r\n\r\n"
        << QByteArray("413") << true << false;
    const QByteArray report =
        "GET /zefa/pravelon.php?tcode=AL2026121501&zek=001&status=NEXTSTN&run=1 HTTP/1.1\r\n"
        "Host: 127.0.0.1\r\n\r\n";
    QTest::newRow("a space before a header's colon: 400, and nothing behind it is read")
        << QByteArray(
               "POST /zefa/KivratTextMSG.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
               "Content-Length : 5\r\n\r\nhello") +
               report
        << QByteArray("400") << true << false;
    QTest::newRow("a target that is no path: 400")
        << QByteArray(
               "GET *zefa/pravelon.php?tcode=AL2026121501&zek=1 HTTP/1.1\r\n"
               "Host: 127.0.0.1\r\n\r\n")
        << QByteArray("400") << true << false;
    QTest::newRow("a pipelined flood of 2,500 GETs (110 KiB): answered one by one")
        << (get + "\r\n").repeated(2500) << QByteArray("200 ").repeated(2500).trimmed() << false
        << false;
    const QByteArray handshake =
        "GET /live HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
        "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
        "Sec-WebSocket-Version: 13\r\n\r\n";
    QTest::newRow("a WebSocket handshake behind a request: its answer, then the upgrade")
        << get + "\r\n" + handshake << QByteArray("200 101") << false << false;
    // The head is the request line and the headers: 24 KiB at most.
    const QByteArray filler = "X-Filler: " + QByteArray(1000, 'f') + "\r\n";
    QTest::newRow("a head of 23 KiB is read") << get + filler.repeated(23) + "\r\n"
                                              << QByteArray("200") << false << false;
    QTest::newRow("a head over 24 KiB: 431, and the connection closes")
        << get + filler.repeated(25) + "\r\n" + get + "\r\n"
        << QByteArray("431") << true << false;
}

void TstBoardFraming::framesAsRfc9112Says() {
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answers);
    QFETCH(bool, closed);
    QFETCH(bool, bodyAfter);

    std::unique_ptr<QTcpSocket> socket(connectToBoard());
    QVERIFY(socket);
    socket->write(request);
    const QList<QByteArray> want = answers.split(' ');
    const Exchange e =
        readAnswers(*socket, int(want.size()), closed ? 5000 : 300, request.startsWith("HEAD"));
    QCOMPARE(e.statusLines.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i)
        QVERIFY2(e.statusLines[i].startsWith("HTTP/1.1 " + want[i]), e.statusLines[i].constData());
    QCOMPARE(e.closed, closed);
    QCOMPARE(e.bodies.size() > want.size(), bodyAfter);
    if (request.startsWith("HEAD")) {
        QVERIFY2(e.heads[0].contains("Content-Length: ") && !e.heads[0].contains("Length: 0\r"),
                 e.heads[0].constData());
        QCOMPARE(e.bodies[0], QByteArray());
    }
    if (closed) QVERIFY2(e.heads.last().contains("Connection: close"), e.heads.last().constData());
    QCOMPARE(board_->feed().size(), 0);  // nothing of these was a report
}

namespace {

// A client's frame of up to 64 KiB, masked unless told otherwise.
QByteArray clientFrame(unsigned opcode, const QByteArray& payload, bool masked = true) {
    QByteArray out(1, char(0x80 | opcode));
    const char mask = masked ? char(0x80) : char(0);
    if (payload.size() < 126) {
        out += char(mask | char(payload.size()));
    } else {
        out += char(mask | 126);
        out += char(payload.size() >> 8);
        out += char(payload.size() & 0xFF);
    }
    const char key[4] = {0x12, 0x34, 0x56, 0x78};
    if (masked) out += QByteArray(key, 4);
    for (qsizetype i = 0; i < payload.size(); ++i)
        out += masked ? char(payload[i] ^ key[i % 4]) : payload[i];
    return out;
}

}  // namespace

void TstBoardFraming::liveSocketFrames_data() {
    QTest::addColumn<QByteArray>("frames");  // the client's, after its handshake
    QTest::addColumn<bool>("samePacket");    // sent in one write with the handshake
    QTest::addColumn<QByteArray>("answer");  // every byte the board sends after its 101
    QTest::addColumn<bool>("closed");

    const QByteArray protocolError("\x88\x02\x03\xea", 4);  // close 1002
    QTest::newRow("unmasked frame after the handshake")
        << clientFrame(1, "hello", false) << false << protocolError << true;
    QTest::newRow("unmasked frame in the handshake's own packet")
        << clientFrame(1, "hello", false) << true << protocolError << true;
    QTest::newRow("reserved bits")
        << QByteArray("\xc1\x80\x00\x00\x00\x00", 6) << false << protocolError << true;
    QTest::newRow("ping: its pong") << clientFrame(9, "are you there") << false
                                    << QByteArray(
                                           "\x8a\x0d"
                                           "are you there")
                                    << false;
    QTest::newRow("close: echoed, then the connection closes")
        << clientFrame(8, QByteArray("\x03\xe8", 2)) << true << QByteArray("\x88\x02\x03\xe8", 4)
        << true;
    QTest::newRow("a message over 1 KiB: close 1009")
        << clientFrame(1, QByteArray(1025, 'x')) << false << QByteArray("\x88\x02\x03\xf1", 4)
        << true;
}

void TstBoardFraming::liveSocketFrames() {
    QFETCH(QByteArray, frames);
    QFETCH(bool, samePacket);
    QFETCH(QByteArray, answer);
    QFETCH(bool, closed);

    std::unique_ptr<QTcpSocket> socket(connectToBoard());
    QVERIFY(socket);
    // The key of RFC 6455's own example, and so its accept value.
    const QByteArray handshake =
        "GET /live HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
        "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
        "Sec-WebSocket-Version: 13\r\n\r\n";
    socket->write(samePacket ? handshake + frames : handshake);
    QByteArray data;
    QElapsedTimer clock;
    clock.start();
    while (!data.contains("\r\n\r\n") && clock.elapsed() < 5000) {
        socket->waitForReadyRead(200);
        data += socket->readAll();
    }
    const qsizetype end = data.indexOf("\r\n\r\n");
    QVERIFY2(end > 0, data.constData());
    const QByteArray head = data.left(end);
    QVERIFY2(head.startsWith("HTTP/1.1 101 ") &&
                 head.contains("\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo="),
             head.constData());
    data.remove(0, end + 4);
    if (!samePacket) socket->write(frames);
    // All the board sends: until it closes, or a while after what was expected came.
    clock.restart();
    while (clock.elapsed() < 5000 && socket->state() == QAbstractSocket::ConnectedState) {
        if (!closed && data.size() >= answer.size()) {
            socket->waitForReadyRead(300);
            data += socket->readAll();
            break;
        }
        socket->waitForReadyRead(200);
        data += socket->readAll();
    }
    data += socket->readAll();
    QCOMPARE(data.toHex(' '), answer.toHex(' '));
    QCOMPARE(socket->state() != QAbstractSocket::ConnectedState, closed);
}

void TstBoardFraming::anIdleConnectionIsClosed() {
    std::unique_ptr<QTcpSocket> socket(connectToBoard());
    QVERIFY(socket);
    socket->write("GET /api/races HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // Started with an idle time of 2 s.
    const Exchange e = readAnswers(*socket, 1, 10'000, false);
    QCOMPARE(e.statusLines.size(), 1);
    QVERIFY(e.closed);
}

void TstBoardFraming::aClientThatNeverReadsStaysSmall() {
    // A feed of some size, so that each answer is worth something.
    for (int i = 1; i <= 200; ++i)
        navigator_.navigate(test::reportUrl(board_->base(), QStringLiteral("next 1 %1").arg(i)));

    // What the board holds before the flood: under Wine the process carries Wine's own tens of
    // MiB, so the bound is on what the flood adds.
    const qint64 before = test::residentKiB(board_->process().processId());
    QVERIFY(before > 0);

    // 50 clients, each sending thousands of pipelined requests for the feed and reading nothing.
    QByteArray many;
    for (int i = 0; i < 2000; ++i) many += "GET /api/feed HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int c = 0; c < 50; ++c) {
        clients.emplace_back(connectToBoard());
        QVERIFY(clients.back());
        clients.back()->setReadBufferSize(1);  // this side reads nothing either
        for (int round = 0; round < 5; ++round) clients.back()->write(many);
    }
    QElapsedTimer clock;
    clock.start();
    qint64 most = 0;
    // Until every client has been dropped, or 20 s; meanwhile the board's size is watched.
    while (clock.elapsed() < 20'000) {
        QTest::qWait(200);
        most = std::max(most, test::residentKiB(board_->process().processId()));
        const bool anyLeft = std::any_of(clients.begin(), clients.end(), [](const auto& s) {
            return s->state() == QAbstractSocket::ConnectedState;
        });
        if (!anyLeft) break;
    }
    qInfo("resident: %lld KiB before, at most %lld KiB during", before, most);
    QVERIFY2(most > 0 && most - before < 100 * 1024, qPrintable(QString::number(most)));
    clients.clear();
    // And still serving.
    int status = 0;
    board_->get(QStringLiteral("/api/races"), &status);
    QCOMPARE(status, 200);
}

void TstBoardFraming::idleSocketsDoNotLockTheUploaderOut() {
    // With the usual idle time, so that the sockets stay for the whole test.
    board_->stop();
    QVERIFY2(board_->start(), qPrintable(board_->failure));
    // More idle connections than the board keeps for this machine (4,984 with the usual limit
    // of 20,000 open files).
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 5000; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, board_->port());
        idle.push_back(std::move(socket));
    }
    for (auto& socket : idle) socket->waitForConnected(5000);
    QTest::qWait(500);  // the board has accepted them all

    navigator_.navigate(test::reportUrl(board_->base(), "next 1 999"));  // throws when refused
    QVERIFY2(board_->feed().last().contains(QLatin1String("zek=999")),
             qPrintable(board_->feed().last()));
}

QTEST_GUILESS_MAIN(TstBoardFraming)
#include "tst_board_framing.moc"
