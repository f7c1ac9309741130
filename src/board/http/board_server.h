#pragma once
// The board's HTTP side on Qt's HTTP server: the uploader's three scripts under the ingest
// prefix, the read-only API, the page's files and the live notices. Qt parses each request;
// this class decides what it is and answers it.
//
// An ingest request is answered 200 only after it has been committed to the store; whatever
// is refused (403, 404, 405, 413, 414, 400) is not stored. Reports that arrive together are
// committed together: each waits for the disk once with the others instead of in turn, which
// is what lets several uploaders share a board at full synchronisation.

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocketServer>
#include <vector>

#include "board/board_state.h"
#include "board/board_store.h"
#include "board/http/bounded_tcp_server.h"
#include "board/http/live_notices.h"
#include "board/http/notice_pacer.h"
#include "board/http/rendered_reads.h"
#include "board/http/web_files.h"
#include "board/store_follower.h"

namespace sokuho::board {

struct BoardServerConfig {
    QByteArray prefix = "/zefa/";  // starts and ends with "/"
    QByteArray token;              // empty: ingest from loopback peers only
    RequestLimits limits;
};

// Sent with every answer: no inline script, nothing from elsewhere.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "connect-src 'self' ws: wss:; object-src 'none'; base-uri 'none'; frame-ancestors 'none'";

class BoardServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    BoardServer(BoardStore& store, BoardState& state, BoardServerConfig config,
                QObject* parent = nullptr);

    // Serves on an already listening socket.
    void serveOn(BoundedTcpServer* server);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    void ingest(const QHttpServerRequest& request, QTcpSocket* socket, const QByteArray& rest,
                const QByteArray& query);
    void api(const QHttpServerRequest& request, QTcpSocket* socket, const QByteArray& path);
    std::optional<WebFile> render(const QByteArray& path) const;
    void page(const QHttpServerRequest& request, QTcpSocket* socket, const QByteArray& path);
    void acceptWebSockets();
    void reply(const QHttpServerRequest& request, QTcpSocket* socket,
               const QHttpServerResponse& response);
    void publish(const Changes& changes);
    void sendNotices(const Changes& changes);
    void commitWaiting();

    struct Waiting {
        StoredRequest request;
        QHttpServerResponder responder;
        QPointer<QTcpSocket> socket;  // gone when the client left before its answer
    };
    std::vector<Waiting> waiting_;
    bool commitQueued_ = false;
    QTimer checkpointWhenQuiet_;
    int commitsSinceCheckpoint_ = 0;

    BoardStore& store_;
    BoardState& state_;
    BoardServerConfig config_;
    WebFiles web_;
    QWebSocketServer webSockets_;
    LiveNotices live_;
    NoticePacer pacer_;
    StoreFollower follower_;
    RenderedReads reads_;
    std::vector<QPointer<BoundedTcpServer>> servers_;
};

}  // namespace sokuho::board
