#pragma once
// The uploader's requests to its three scripts. Each is checked first: whatever is refused
// (413, 400) is answered at once and not kept. What passes is kept raw and answered 200 only
// once it has been committed, or 503 when the store did not take it, so the uploader sends it
// again. Requests that arrive together are committed together: each waits for the disk once
// with the others instead of in turn, which is what lets several uploaders share a board at
// full synchronisation.
//
// A request forwarded by a venue board's relay (see relay_wire.h) is taken the same way, with
// the venue's receipt time, and stored once however often it comes: a repeat is answered 200.
// Only requests that passed the ingest's access rule get here, so only the uploader's peers
// can set a receipt time.

#include <QObject>
#include <variant>
#include <vector>

#include "board/board.h"
#include "board/http/http_request.h"
#include "board/ingest_report.h"

namespace sokuho::board {

// The request as the store keeps it (received now), or the answer that refuses it. The path is
// the one the routes saw, without the secret: the feed is public and must never show it.
std::variant<StoredRequest, Answer> admitted(Script script, const HttpRequest& request,
                                             const RequestLimits& limits);

class Ingest : public QObject {
    Q_OBJECT
public:
    Ingest(Board& board, RequestLimits limits, QObject* parent = nullptr);

    void take(Script script, const HttpRequest& request, const Reply& reply);
    // An operator request forwarded by a relay, stored as the venue board stored it (`target`
    // its "/api/races/..." path) rather than judged again. False when the request carries no
    // relay marks: it is the operator's own, for the route's handler.
    bool takeForwarded(const QByteArray& target, const HttpRequest& request, const Reply& reply);

private:
    void commitWaiting();

    struct Waiting {
        StoredRequest request;
        Reply reply;
        std::optional<RelayMark> mark;
    };
    void wait(Waiting waiting);
    Board& board_;
    RequestLimits limits_;
    std::vector<Waiting> waiting_;
    bool commitQueued_ = false;
};

}  // namespace sokuho::board
