#pragma once
// The page's WebSocket at /live: one small JSON notice per change, after which the page fetches
// what changed. A viewer that does not read its notices is dropped rather than buffered for.

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <memory>

class QWebSocket;

namespace sokuho::board {

class LiveNotices : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxUnsentBytes = 256 * 1024;

    explicit LiveNotices(QObject* parent = nullptr);
    ~LiveNotices() override;

    void add(std::unique_ptr<QWebSocket> socket);
    void send(const QByteArray& notice);
    int count() const { return int(sockets_.size()); }

private:
    void drop(QWebSocket* socket);

    QSet<QWebSocket*> sockets_;
};

}  // namespace sokuho::board
