#pragma once
// The page's WebSocket at /live: takes over the connections whose handshake the board accepted,
// and tells every viewer what changed on the board, paced (NoticePacer) and a few viewers per
// turn (LiveNotices).
//
// Every heartbeat interval each viewer is sent a ping and the page's beat notice, and one that
// answered nothing to the last is dropped, so that a phone gone from the network frees its place
// within two intervals, and a page behind a proxy that dropped the link learns it is dead (a
// page does not see pings, but it misses the beats). One timer for all viewers, running while
// there are any: a viewer's first heartbeat comes within one interval of its arrival.

#include <QByteArrayView>
#include <QObject>
#include <QTimer>

#include "board/board.h"
#include "board/http/live_notices.h"
#include "board/http/notice_pacer.h"

class QTcpSocket;

namespace sokuho::board {

class LiveChannel : public QObject {
    Q_OBJECT
public:
    // `heartbeatMs` 0: no heartbeats.
    explicit LiveChannel(const Board& board, int heartbeatMs = 30'000, QObject* parent = nullptr);

    // A connection whose handshake (with this key) was read to its end and accepted, and the
    // bytes read after it.
    void accept(QTcpSocket* socket, QByteArrayView key, const QByteArray& after = {});
    int viewers() const { return live_.count(); }

private:
    void sendNotices(const Changes& changes);

    const Board& board_;
    LiveNotices live_;
    NoticePacer pacer_;
    QTimer heartbeat_;
    QByteArray heartbeatFrames_;  // made once: the same bytes go to every viewer each time
};

}  // namespace sokuho::board
