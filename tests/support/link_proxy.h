#pragma once
// A loopback proxy between a venue board's relay and the public board, to break the link the
// way a mobile connection breaks: cut (every connection dropped, new ones closed at once),
// stalled (connections taken, nothing ever answered), failing (every request answered 500 by
// the proxy itself, a public board in trouble), or passing. Listens on 127.0.0.1 on a port the
// system picks and connects only to 127.0.0.1. Keeps every byte the relay sent, to show what
// went over the wire.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

namespace sokuho::test {

class LinkProxy : public QObject {
public:
    enum class Mode { Pass, Cut, Stall, Fail500 };

    explicit LinkProxy(quint16 targetPort);
    ~LinkProxy() override;

    bool ok() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    // Where connections made from now on go (the public board started again elsewhere).
    void setTarget(quint16 port) { target_ = port; }
    // Takes effect at once for the connections there are.
    void setMode(Mode mode);
    // Every byte the relay sent, whatever the mode.
    const QByteArray& sent() const { return sent_; }
    // Connections taken so far.
    int connections() const { return connections_; }

private:
    struct Pair;
    void accept();
    void failRequests(Pair& pair);
    void drop(Pair* pair);

    QTcpServer server_;
    quint16 target_;
    Mode mode_ = Mode::Pass;
    QByteArray sent_;
    int connections_ = 0;
    std::vector<std::unique_ptr<Pair>> pairs_;
};

}  // namespace sokuho::test
