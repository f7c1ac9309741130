#pragma once
// The page's WebSocket at /live: one small JSON notice per change, after which the page fetches
// what changed. A viewer that does not read its notices is dropped rather than buffered for.
//
// Writing to thousands of sockets takes the board tens of milliseconds, so a notice goes out
// some hundred viewers per turn of the event loop: a report that arrives meanwhile is taken
// between two turns instead of after the last viewer. Notices reach each viewer in order.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <deque>
#include <memory>

class QWebSocket;

namespace sokuho::board {

class LiveNotices : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxUnsentBytes = 256 * 1024;
    static constexpr int kViewersPerTurn = 128;

    explicit LiveNotices(QObject* parent = nullptr);
    ~LiveNotices() override;

    void add(std::unique_ptr<QWebSocket> socket);
    void send(const QByteArray& notice);
    int count() const { return int(sockets_.size()); }

private:
    struct FanOut {
        QString text;  // one copy for every viewer
        QList<QWebSocket*> viewers;
        qsizetype next = 0;
    };

    void drop(QWebSocket* socket);
    void sendSome();

    QSet<QWebSocket*> sockets_;
    std::deque<FanOut> fanOuts_;
    QTimer turn_;
};

}  // namespace sokuho::board
