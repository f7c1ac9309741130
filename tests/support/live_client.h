#pragma once
// A page's WebSocket on the board's /live, as small as the tests need: the opening handshake,
// the server's text frames kept in order, its pings answered. The tests' own, so that the same
// tests run where Qt has no WebSockets module (the Windows build). Waits only for what the board
// sends, each wait with a limit.

#include <QByteArray>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringList>

namespace sokuho::test {

class LiveClient {
public:
    // Connects to ws://127.0.0.1:PORT/live (wss:// with `tls`, trusting what it names) and
    // reads the board's 101; false when it does not come within 10 s.
    bool open(quint16 port, const QSslConfiguration* tls = nullptr) {
        if (tls) {
            socket_.setSslConfiguration(*tls);
            socket_.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
            if (!socket_.waitForEncrypted(10'000)) return false;
        } else {
            socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
            if (!socket_.waitForConnected(10'000)) return false;
        }
        QByteArray key(16, '\0');
        for (char& c : key) c = char(QRandomGenerator::global()->bounded(256));
        key = key.toBase64();
        socket_.write("GET /live HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                      "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                      "\r\nSec-WebSocket-Version: 13\r\n\r\n");
        const QByteArray accept =
            QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                     QCryptographicHash::Sha1)
                .toBase64();
        QElapsedTimer clock;
        clock.start();
        while (!buffer_.contains("\r\n\r\n")) {
            if (clock.elapsed() > 10'000 || socket_.state() != QAbstractSocket::ConnectedState)
                return false;
            socket_.waitForReadyRead(500);
            buffer_ += socket_.readAll();
        }
        const qsizetype end = buffer_.indexOf("\r\n\r\n") + 4;
        const QByteArray head = buffer_.left(end);
        buffer_.remove(0, end);
        return head.startsWith("HTTP/1.1 101 ") &&
               head.contains("\r\nSec-WebSocket-Accept: " + accept + "\r\n");
    }

    // Until at least `count` text messages came in all; false after 10 s without them.
    bool waitForTexts(qsizetype count = 1) {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            readFrames();
            if (texts.size() >= count) return true;
            if (clock.elapsed() > 10'000 || socket_.state() != QAbstractSocket::ConnectedState)
                return false;
            socket_.waitForReadyRead(500);
            buffer_ += socket_.readAll();
        }
    }

    QStringList texts;  // the text messages, oldest first

private:
    // The complete frames in the buffer (a server's are unmasked; a text is one frame here).
    void readFrames() {
        for (;;) {
            if (buffer_.size() < 2) return;
            const auto b = [this](qsizetype i) { return quint8(buffer_[i]); };
            const int opcode = b(0) & 0x0f;
            quint64 length = b(1) & 0x7f;
            qsizetype at = 2;
            if (length == 126) {
                if (buffer_.size() < 4) return;
                length = quint64(b(2)) << 8 | b(3);
                at = 4;
            } else if (length == 127) {
                if (buffer_.size() < 10) return;
                length = 0;
                for (int i = 2; i < 10; ++i) length = length << 8 | b(i);
                at = 10;
            }
            if (quint64(buffer_.size() - at) < length) return;
            const QByteArray payload = buffer_.mid(at, qsizetype(length));
            buffer_.remove(0, at + qsizetype(length));
            if (opcode == 0x1) texts << QString::fromUtf8(payload);
            if (opcode == 0x9) send(0xA, payload);  // a ping: its pong
        }
    }

    // A client's frame is masked.
    void send(int opcode, const QByteArray& payload) {
        QByteArray frame;
        frame += char(0x80 | opcode);
        frame += char(0x80 | payload.size());  // control frames stay under 126 bytes
        const quint32 mask = QRandomGenerator::global()->generate();
        const char maskBytes[4] = {char(mask >> 24), char(mask >> 16), char(mask >> 8), char(mask)};
        frame.append(maskBytes, 4);
        for (qsizetype i = 0; i < payload.size(); ++i) frame += char(payload[i] ^ maskBytes[i % 4]);
        socket_.write(frame);
    }

    QSslSocket socket_;
    QByteArray buffer_;
};

}  // namespace sokuho::test
