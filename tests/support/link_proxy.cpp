/*
 * Carries bytes between accepted client sockets and, in Pass mode, an upstream socket for each,
 * driven by Qt signals. accept() wires up a pair, and its data handlers look at mode_ whenever
 * bytes come, so a change of mode also affects pairs already there. drop() is how a pair ends
 * while the proxy lives.
 */
#include "support/link_proxy.h"

#include <QHostAddress>
#include <QTimer>

namespace sokuho::test {

struct LinkProxy::Pair {
    QTcpSocket* client = nullptr;
    QTcpSocket* upstream = nullptr;
    QByteArray unanswered;  // Fail500: what the client sent that has no answer yet
};

LinkProxy::LinkProxy(quint16 targetPort) : target_(targetPort) {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, &LinkProxy::accept);
}

// Signals are cut off first, as deleting a connected socket can emit disconnected, and drop()
// would then change pairs_ during this loop.
LinkProxy::~LinkProxy() {
    for (auto& pair : pairs_) {
        if (pair->client) pair->client->disconnect(this);
        if (pair->upstream) pair->upstream->disconnect(this);
        delete pair->client;
        delete pair->upstream;
    }
}

void LinkProxy::setMode(Mode mode) {
    mode_ = mode;
    if (mode == Mode::Pass) return;
    // A cut or a failing board drops what there is; a stall keeps the connections but answers
    // nothing on them from now on (see accept()).
    if (mode == Mode::Cut || mode == Mode::Fail500) {
        // drop() erases from pairs_, so the loop goes over a copy of the pointers.
        std::vector<Pair*> all;
        for (auto& pair : pairs_) all.push_back(pair.get());
        for (Pair* pair : all) drop(pair);
    }
}

void LinkProxy::drop(Pair* pair) {
    for (QTcpSocket* socket : {pair->client, pair->upstream}) {
        if (!socket) continue;
        // abort() can emit disconnected, which would call drop() again for the same pair. The
        // deletion is put off because drop() may be running inside a signal of this very socket.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    std::erase_if(pairs_, [pair](const auto& p) { return p.get() == pair; });
}

void LinkProxy::accept() {
    while (QTcpSocket* client = server_.nextPendingConnection()) {
        ++connections_;
        if (mode_ == Mode::Cut) {
            client->abort();
            client->deleteLater();
            continue;
        }
        auto pair = std::make_unique<Pair>();
        // The pointer stays good when pairs_ grows, since the vector moves the owners and not the
        // Pair.
        Pair* p = pair.get();
        p->client = client;
        pairs_.push_back(std::move(pair));
        connect(client, &QTcpSocket::disconnected, this, [this, p] { drop(p); });
        connect(client, &QTcpSocket::readyRead, this, [this, p] {
            const QByteArray bytes = p->client->readAll();
            sent_ += bytes;
            if (mode_ == Mode::Stall) return;
            if (mode_ == Mode::Fail500) {
                p->unanswered += bytes;
                return failRequests(*p);
            }
            // A pair accepted outside Pass mode has no upstream, and its bytes go no further.
            if (p->upstream) p->upstream->write(bytes);
        });
        if (mode_ != Mode::Pass) continue;
        p->upstream = new QTcpSocket;
        connect(p->upstream, &QTcpSocket::readyRead, this, [this, p] {
            if (mode_ == Mode::Stall) return;
            p->client->write(p->upstream->readAll());
        });
        connect(p->upstream, &QTcpSocket::disconnected, this, [this, p] { drop(p); });
        // A connection that never came up gives an error but no disconnected. The drop waits for
        // the event loop and looks p up first, as the pair may be gone by then.
        connect(p->upstream, &QTcpSocket::errorOccurred, this, [this, p] {
            QTimer::singleShot(0, this, [this, p] {
                for (auto& q : pairs_)
                    if (q.get() == p) return drop(p);
            });
        });
        // What the client sends before the upstream connection is up waits in the socket.
        p->upstream->connectToHost(QHostAddress::LocalHost, target_);
    }
}

void LinkProxy::failRequests(Pair& pair) {
    // Whole requests only: the head, and the body its Content-Length gives.
    for (;;) {
        const qsizetype end = pair.unanswered.indexOf("\r\n\r\n");
        if (end < 0) return;
        qsizetype length = 0;
        for (const QByteArray& line : pair.unanswered.left(end).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        // With the head's end at 60 and Content-Length 5, 69 bytes must be there before the
        // request is taken off and answered.
        if (pair.unanswered.size() < end + 4 + length) return;
        pair.unanswered.remove(0, end + 4 + length);
        pair.client->write("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
    }
}

}  // namespace sokuho::test
