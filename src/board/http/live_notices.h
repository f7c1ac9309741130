#pragma once
// The page's WebSocket at /live: one small JSON notice per change, after which the page fetches
// what changed. A viewer that does not read its notices is dropped rather than buffered for, and
// so is one that answered nothing to the last heartbeat when the next one is due.
//
// Writing to thousands of sockets takes the board tens of milliseconds, so a notice goes out
// some hundred viewers per turn of the event loop: a report that arrives meanwhile is taken
// between two turns instead of after the last viewer. Notices reach each viewer in order.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <deque>

namespace sokuho::board {

class LiveSocket;

class LiveNotices : public QObject {
    Q_OBJECT
public:
    static constexpr int kViewersPerTurn = 128;

    explicit LiveNotices(QObject* parent = nullptr);

    // A viewer, until its socket goes.
    void add(LiveSocket* socket);
    void send(const QByteArray& notice);
    // The same frames to every viewer, which must have answered the last heartbeat.
    void heartbeat(const QByteArray& frames);
    int count() const { return int(sockets_.size()); }

signals:
    // The last viewer has gone.
    void emptied();

private:
    struct FanOut {
        QByteArray frame;  // one copy for every viewer
        QList<LiveSocket*> viewers;
        qsizetype next = 0;
        bool heartbeat = false;
    };

    void sendSome();
    // Only the address is used: compared, never touched (it may be destroyed).
    void forget(LiveSocket* socket);

    QSet<LiveSocket*> sockets_;
    std::deque<FanOut> fanOuts_;
    QTimer turn_;
};

}  // namespace sokuho::board
