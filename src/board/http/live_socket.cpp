#include "board/http/live_socket.h"

#include <QCryptographicHash>
#include <QTcpSocket>
#include <QTimer>

#include "board/http/answer_writer.h"

namespace sokuho::board {

QByteArray handshakeAccept(QByteArrayView key) {
    static constexpr QByteArrayView kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    sha1.addData(key);
    sha1.addData(kGuid);
    return sha1.result().toBase64();
}

QByteArray serverFrame(Opcode opcode, QByteArrayView payload) {
    QByteArray frame;
    const qsizetype size = payload.size();
    frame.reserve(size + 10);
    frame.append(char(0x80 | unsigned(opcode)));
    if (size < 126) {
        frame.append(char(size));
    } else if (size <= 0xFFFF) {
        frame.append(char(126));
        frame.append(char(size >> 8));
        frame.append(char(size & 0xFF));
    } else {
        frame.append(char(127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((quint64(size) >> shift) & 0xFF));
    }
    frame.append(payload);
    return frame;
}

LiveSocket::LiveSocket(QTcpSocket* socket) : QObject(socket), socket_(socket) {}

void LiveSocket::start(QByteArrayView key, const QByteArray& after) {
    Answer switched;
    switched.status = Status::SwitchingProtocols;
    switched.headers = {{"Upgrade", "websocket"},
                        {"Connection", "Upgrade"},
                        {"Sec-WebSocket-Accept", handshakeAccept(key)}};
    socket_->write(writtenAnswer(switched));
    connect(socket_, &QTcpSocket::readyRead, this, &LiveSocket::onReadyRead);
    // A viewer that leaves takes its socket with it, whoever else knew of the socket.
    connect(socket_, &QTcpSocket::disconnected, socket_, &QObject::deleteLater);
    takeBytes(after.constData(), after.size());  // frames sent along with the handshake
    onReadyRead();
}

void LiveSocket::send(const QByteArray& frame) {
    if (closing_ || socket_->state() != QAbstractSocket::ConnectedState) return;
    socket_->write(frame);
}

bool LiveSocket::heartbeat(const QByteArray& frames) {
    if (asked_ && !heard_) {
        abort();
        return false;
    }
    asked_ = true;
    heard_ = false;
    send(frames);
    return true;
}

qint64 LiveSocket::unsent() const {
    return socket_->bytesToWrite();
}

void LiveSocket::abort() {
    closing_ = true;
    socket_->abort();
}

void LiveSocket::onReadyRead() {
    char chunk[4096];
    while (socket_->bytesAvailable() > 0) {
        const qint64 n = socket_->read(chunk, sizeof chunk);
        if (n <= 0) break;
        takeBytes(chunk, n);
    }
}

void LiveSocket::takeBytes(const char* data, qint64 size) {
    if (closing_ || size <= 0) return;  // said what it had to say: the rest is dropped unread
    for (const ClientFrame& frame : frames_.feed(std::string_view(data, std::size_t(size)))) {
        take(frame);
        if (closing_) break;
    }
    if (!closing_ && frames_.fault() != FrameFault::None) close(closeCode(frames_.fault()));
}

void LiveSocket::take(const ClientFrame& frame) {
    heard_ = true;
    switch (frame.opcode) {
        case Opcode::Ping:
            // A client that asks without reading the answers is cut off, as one that leaves its
            // notices unread is.
            if (unsent() > kMaxUnsentBytes) return abort();
            send(serverFrame(Opcode::Pong, frame.payload));
            return;
        case Opcode::Close:
            if (frame.payload.size() >= 2)
                close(std::uint16_t((static_cast<unsigned char>(frame.payload[0]) << 8) |
                                    static_cast<unsigned char>(frame.payload[1])));
            else
                close(0, false);
            return;
        default:
            return;  // a viewer's message, or a pong: nothing the board reads
    }
}

void LiveSocket::close(std::uint16_t code, bool withCode) {
    const char payload[2] = {char(code >> 8), char(code & 0xFF)};
    send(serverFrame(Opcode::Close, QByteArrayView(payload, withCode ? 2 : 0)));
    closing_ = true;
    // The server ends the TCP connection once its close is out; a client that does not read
    // it is not waited for long.
    socket_->disconnectFromHost();
    QTimer::singleShot(kCloseWaitMs, socket_, &QTcpSocket::abort);
}

}  // namespace sokuho::board
