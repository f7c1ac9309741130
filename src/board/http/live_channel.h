#pragma once
// The page's WebSocket at /live: takes over the connections that ask for it, and tells every
// viewer what changed on the board, paced (NoticePacer) and a few viewers per turn
// (LiveNotices).

#include <QObject>
#include <QWebSocketServer>

#include "board/board.h"
#include "board/http/live_notices.h"
#include "board/http/notice_pacer.h"

class QTcpSocket;

namespace sokuho::board {

class LiveChannel : public QObject {
    Q_OBJECT
public:
    explicit LiveChannel(const Board& board, QObject* parent = nullptr);

    // A connection that opened with a WebSocket handshake, its bytes unread.
    void accept(QTcpSocket* socket);
    int viewers() const { return live_.count(); }

private:
    void acceptWebSockets();
    void sendNotices(const Changes& changes);

    const Board& board_;
    QWebSocketServer webSockets_;
    LiveNotices live_;
    NoticePacer pacer_;
};

}  // namespace sokuho::board
