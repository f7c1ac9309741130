#pragma once
// The page's WebSocket at /live: takes over the connections whose handshake the board accepted,
// and tells every viewer what changed on the board, paced (NoticePacer) and a few viewers per
// turn (LiveNotices).

#include <QByteArrayView>
#include <QObject>

#include "board/board.h"
#include "board/http/live_notices.h"
#include "board/http/notice_pacer.h"

class QTcpSocket;

namespace sokuho::board {

class LiveChannel : public QObject {
    Q_OBJECT
public:
    explicit LiveChannel(const Board& board, QObject* parent = nullptr);

    // A connection whose handshake (with this key) was read to its end and accepted, and the
    // bytes read after it.
    void accept(QTcpSocket* socket, QByteArrayView key, const QByteArray& after = {});
    int viewers() const { return live_.count(); }

private:
    void sendNotices(const Changes& changes);

    const Board& board_;
    LiveNotices live_;
    NoticePacer pacer_;
};

}  // namespace sokuho::board
