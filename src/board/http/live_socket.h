#pragma once
// One viewer's WebSocket on /live, over plain TCP or TLS alike: answers the opening handshake,
// sends the board's frames unmasked, answers a ping with a pong and a close with a close, and
// reads nothing else of what the viewer says. A frame that breaks the protocol (ClientFrames)
// is answered with a close frame saying why (1002, or 1009 for one too long), and the
// connection ends: the board faces the internet, and a client that does not mask its frames is
// no browser.
//
// It lives as a child of its socket, so it goes with the socket, whoever deletes it.

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>

#include "board/http/client_frames.h"

class QTcpSocket;

namespace sokuho::board {

// The Sec-WebSocket-Accept value that answers a handshake's Sec-WebSocket-Key.
QByteArray handshakeAccept(QByteArrayView key);

// A whole frame from the board: final, unmasked.
QByteArray serverFrame(Opcode opcode, QByteArrayView payload);

class LiveSocket : public QObject {
    Q_OBJECT
public:
    // Viewers have nothing to say: a message over this is not read.
    static constexpr std::size_t kMaxMessage = 1024;
    // A viewer that leaves this much of the board's frames unread is dropped rather than
    // buffered for.
    static constexpr qint64 kMaxUnsentBytes = 256 * 1024;
    // A close that the client does not let through in this time is cut.
    static constexpr int kCloseWaitMs = 5'000;

    // Takes over `socket`, whose handshake has been read up to its end and found sound.
    explicit LiveSocket(QTcpSocket* socket);

    // Answers the handshake with this key, then reads the frames: `after` (what came with the
    // handshake, already read from the socket) first.
    void start(QByteArrayView key, const QByteArray& after = {});
    // Sends one frame made by serverFrame(); nothing once the socket is closing.
    void send(const QByteArray& frame);
    // The heartbeat `frames` (a ping, and the page's beat): false, and the connection cut, when
    // the viewer has sent nothing (a pong or any frame) since the last heartbeat.
    bool heartbeat(const QByteArray& frames);
    // What the viewer has not taken yet.
    qint64 unsent() const;
    // Ends the connection at once, without a close frame.
    void abort();

private:
    void onReadyRead();
    void takeBytes(const char* data, qint64 size);
    void take(const ClientFrame& frame);
    void close(std::uint16_t code, bool withCode = true);

    QTcpSocket* socket_;
    ClientFrames frames_{kMaxMessage};
    bool closing_ = false;
    bool asked_ = false;  // a heartbeat is out
    bool heard_ = false;  // a frame came since
};

}  // namespace sokuho::board
