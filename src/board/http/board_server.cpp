#include "board/http/board_server.h"

#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QTcpSocket>
#include <QUrl>
#include <QWebSocket>
#include <cstdio>

#include "board/board_json.h"
#include "board/http/ingest_secret.h"
#include "board/run_ranking.h"
#include "platform/error.h"

namespace sokuho::board {

namespace {

using Status = QHttpServerResponder::StatusCode;

using Headers = QList<QPair<QByteArray, QByteArray>>;

// The API changes by the second at most as fast as a race does; a proxy or CDN in front may
// answer a crowd from one response for a second, and revalidates by ETag after that.
const QByteArray kSharedForASecond = "public, max-age=1";

QHttpServerResponse answer(Status status, const QByteArray& contentType, const QByteArray& body,
                           const Headers& extra = {}) {
    QHttpServerResponse response(contentType, body, status);
    response.addHeader("Content-Security-Policy", kContentSecurityPolicy);
    response.addHeader("X-Content-Type-Options", "nosniff");
    response.addHeader("Referrer-Policy", "no-referrer");
    for (const auto& [name, value] : extra) response.addHeader(name, value);
    return response;
}

QHttpServerResponse textAnswer(Status status, const QByteArray& text, const Headers& extra = {}) {
    return answer(status, "text/plain; charset=utf-8", text + '\n', extra);
}

// A GET answer with its entity tag; 304 when the client already holds it.
QHttpServerResponse taggedAnswer(const QHttpServerRequest& request, const QByteArray& contentType,
                                 const QByteArray& body, QByteArray etag = {},
                                 const QByteArray& caching = "no-cache") {
    if (etag.isEmpty()) etag = entityTag(body);
    const Headers headers{{"ETag", etag}, {"Cache-Control", caching}};
    const QByteArray held = request.value("If-None-Match");
    for (const QByteArray& tag : held.split(',')) {
        const QByteArray t = tag.trimmed();
        if (!t.isEmpty() && (t == etag || t == "W/" + etag || t == "*"))
            return answer(Status::NotModified, contentType, {}, headers);
    }
    return answer(Status::Ok, contentType, body, headers);
}

}  // namespace

BoardServer::BoardServer(BoardStore& store, BoardState& state, BoardServerConfig config,
                         QObject* parent)
    : QAbstractHttpServer(parent),
      store_(store),
      state_(state),
      config_(std::move(config)),
      webSockets_(QStringLiteral("sokuho-board"), QWebSocketServer::NonSecureMode),
      pacer_([this](const Changes& changes) { sendNotices(changes); }),
      follower_(store, state) {
    connect(&webSockets_, &QWebSocketServer::newConnection, this, &BoardServer::acceptWebSockets);
    connect(&follower_, &StoreFollower::changed, this, &BoardServer::publish);
    checkpointWhenQuiet_.setSingleShot(true);
    checkpointWhenQuiet_.setInterval(1000);
    connect(&checkpointWhenQuiet_, &QTimer::timeout, this, [this] {
        store_.checkpoint();
        commitsSinceCheckpoint_ = 0;
    });
}

void BoardServer::serveOn(BoundedTcpServer* server) {
    servers_.emplace_back(server);
    bind(server);
    connect(server, &BoundedTcpServer::webSocketHandshake, this, [this](QTcpSocket* socket) {
        webSockets_.handleConnection(socket);
        emit socket->readyRead();
    });
}

void BoardServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    reply(request, socket, textAnswer(Status::NotFound, "404 not found"));
}

void BoardServer::reply(const QHttpServerRequest& request, QTcpSocket* socket,
                        const QHttpServerResponse& response) {
    response.write(makeResponder(request, socket));
}

bool BoardServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    if (auto* guard = socket->findChild<ConnectionGuard*>()) guard->answered();

    const QUrl url = request.url();
    const QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    const QByteArray query =
        url.hasQuery() ? url.query(QUrl::FullyEncoded).toLatin1() : QByteArray();
    if (path.size() + (url.hasQuery() ? 1 + query.size() : 0) > config_.limits.maxTarget) {
        reply(request, socket, textAnswer(Status::UriTooLong, "414 request target over 8 KiB"));
        return true;
    }
    if (path.startsWith(config_.prefix)) {
        ingest(request, socket, path.mid(config_.prefix.size()), query);
    } else if (path.startsWith("/api/")) {
        api(request, socket, path);
    } else if (path == "/live") {
        reply(request, socket,
              textAnswer(Status::UpgradeRequired, "426 /live is a WebSocket",
                         {{"Upgrade", "websocket"}}));
    } else {
        page(request, socket, path);
    }
    return true;
}

void BoardServer::ingest(const QHttpServerRequest& request, QTcpSocket* socket,
                         const QByteArray& rest, const QByteArray& query) {
    QByteArray scriptPart = rest;
    if (!config_.token.isEmpty()) {
        const qsizetype slash = rest.indexOf('/');
        if (slash < 0 || !constantTimeEqual(rest.left(slash), config_.token)) {
            reply(request, socket,
                  textAnswer(Status::Forbidden,
                             "403 reports are taken under the board's secret path only"));
            return;
        }
        scriptPart = rest.mid(slash + 1);
    } else if (!isLoopbackPeer(request.remoteAddress())) {
        reply(request, socket,
              textAnswer(Status::Forbidden, "403 reports are taken from this machine only"));
        return;
    }
    const auto script =
        scriptNamed(std::string_view(scriptPart.constData(), std::size_t(scriptPart.size())));
    if (!script) {
        reply(request, socket, textAnswer(Status::NotFound, "404 no such script"));
        return;
    }
    const bool post = *script == Script::Message;
    const auto method = request.method();
    if (method != (post ? QHttpServerRequest::Method::Post : QHttpServerRequest::Method::Get)) {
        reply(request, socket,
              textAnswer(Status::MethodNotAllowed, "405 method not allowed",
                         {{"Allow", post ? "POST" : "GET"}}));
        return;
    }
    const QByteArray body = request.body();
    if (body.size() > config_.limits.maxBody) {
        reply(request, socket, textAnswer(Status::PayloadTooLarge, "413 request body over 64 KiB"));
        return;
    }

    StoredRequest stored;
    stored.receivedMs = QDateTime::currentMSecsSinceEpoch();
    stored.peer = request.remoteAddress().toString().toStdString();
    if (bool v4 = false; request.remoteAddress().toIPv4Address(&v4), v4)
        stored.peer =
            QHostAddress(request.remoteAddress().toIPv4Address()).toString().toStdString();
    stored.script = scriptName(*script);
    // Kept without the secret segment: the feed is public and the token must not show in it.
    const QByteArray target =
        config_.prefix + scriptPart + (query.isNull() ? QByteArray() : '?' + query);
    stored.target = target.toStdString();
    if (post) {
        stored.contentType = request.value("Content-Type").toStdString();
        stored.body = body.toStdString();
    }
    const std::string fault =
        protocolFault(*script, stored.target, stored.contentType, stored.body);
    if (!fault.empty()) {
        reply(request, socket,
              textAnswer(Status::BadRequest, "400 " + QByteArray::fromStdString(fault)));
        return;
    }
    waiting_.push_back(Waiting{std::move(stored), makeResponder(request, socket), socket});
    if (!commitQueued_) {
        commitQueued_ = true;
        // After the requests that arrived with this one have been read.
        QMetaObject::invokeMethod(this, &BoardServer::commitWaiting, Qt::QueuedConnection);
    }
}

void BoardServer::commitWaiting() {
    commitQueued_ = false;
    std::vector<Waiting> batch;
    batch.swap(waiting_);
    std::vector<StoredRequest*> requests;
    for (Waiting& w : batch) requests.push_back(&w.request);
    try {
        store_.append(requests);
    } catch (const Error& e) {
        // Not stored, so the uploader must send it again: 503 is what makes it retry. Why it
        // failed goes to the operator's console, not to whoever sent the request.
        std::fprintf(stderr, "sokuho-board: %s\n", e.text().toLocal8Bit().constData());
        for (Waiting& w : batch)
            if (w.socket)
                textAnswer(Status::ServiceUnavailable, "503 not stored, send it again",
                           {{"Retry-After", "1"}})
                    .write(std::move(w.responder));
        return;
    }
    // Checkpoint once ingest has paused for a second; a board that never pauses still
    // checkpoints every few thousand commits, so the log cannot grow without end.
    if (++commitsSinceCheckpoint_ >= 5000) {
        store_.checkpoint();
        commitsSinceCheckpoint_ = 0;
    }
    checkpointWhenQuiet_.start();
    // Through the store rather than straight into the state: another board's request may have
    // been committed just before these and must be applied first.
    const Changes changes = follower_.catchUp();
    for (Waiting& w : batch) {
        if (!w.socket) continue;
        textAnswer(Status::Ok, "OK").write(std::move(w.responder));
        // The answer leaves now, not after the notices to every viewer have been written.
        w.socket->flush();
    }
    publish(changes);
}

void BoardServer::api(const QHttpServerRequest& request, QTcpSocket* socket,
                      const QByteArray& path) {
    if (request.method() != QHttpServerRequest::Method::Get) {
        reply(request, socket,
              textAnswer(Status::MethodNotAllowed, "405 the API is read-only", {{"Allow", "GET"}}));
        return;
    }
    const auto rendered = reads_.find(path, state_.lastId(), [&] { return render(path); });
    if (!rendered)
        return reply(request, socket,
                     answer(Status::NotFound, "application/json; charset=utf-8",
                            R"({"error":"not found"})"));
    reply(request, socket,
          taggedAnswer(request, rendered->contentType, rendered->bytes, rendered->etag,
                       kSharedForASecond));
}

std::optional<WebFile> BoardServer::render(const QByteArray& path) const {
    static const QByteArray json = "application/json; charset=utf-8";
    const Standings& standings = state_.standings();
    if (path == "/api/races") return WebFile{racesJson(standings), json, {}};
    if (path == "/api/message") return WebFile{messageJson(standings.message()), json, {}};
    if (path == "/api/feed") return WebFile{feedJson(state_), json, {}};

    // /api/races/{race}/runs/{run}[.csv]
    const QList<QByteArray> parts = path.split('/');
    if (parts.size() == 6 && parts[2] == "races" && parts[4] == "runs") {
        const QString race = QUrl::fromPercentEncoding(parts[3]);
        QByteArray runText = parts[5];
        const bool csv = runText.endsWith(".csv");
        if (csv) runText.chop(4);
        bool ok = false;
        const int run = runText.toInt(&ok);
        const RaceRecord* raceRecord = standings.race(race);
        const RunRecord* runRecord = ok && raceRecord ? raceRecord->find(run) : nullptr;
        if (runRecord) {
            const RunView view = rankRun(*raceRecord, *runRecord);
            if (csv) return WebFile{runCsv(view), "text/csv; charset=utf-8", {}};
            const auto& d = standings.designated();
            const bool designated = d && d->race == race && d->run == run;
            return WebFile{runJson(view, designated), json, {}};
        }
    }
    return std::nullopt;
}

void BoardServer::page(const QHttpServerRequest& request, QTcpSocket* socket,
                       const QByteArray& path) {
    const WebFile* file = web_.find(QUrl::fromPercentEncoding(path));
    if (!file) {
        reply(request, socket, textAnswer(Status::NotFound, "404 not found"));
        return;
    }
    if (request.method() != QHttpServerRequest::Method::Get) {
        reply(request, socket,
              textAnswer(Status::MethodNotAllowed, "405 method not allowed", {{"Allow", "GET"}}));
        return;
    }
    reply(request, socket, taggedAnswer(request, file->contentType, file->bytes, file->etag));
}

void BoardServer::acceptWebSockets() {
    while (webSockets_.hasPendingConnections()) {
        std::unique_ptr<QWebSocket> ws(webSockets_.nextPendingConnection());
        if (!ws) continue;
        if (ws->requestUrl().path() != QLatin1String("/live")) {
            ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("only /live"));
            ws.release()->deleteLater();
            continue;
        }
        live_.add(std::move(ws));
    }
}

void BoardServer::publish(const Changes& changes) {
    pacer_.add(changes);
}

void BoardServer::sendNotices(const Changes& changes) {
    const Standings& standings = state_.standings();
    for (const auto& [race, run] : changes.runs) {
        const RaceRecord* r = standings.race(race);
        const RunRecord* rr = r ? r->find(run) : nullptr;
        live_.send(runNotice(race, run, rr ? rr->version : 0));
    }
    if (changes.message) live_.send(messageNotice(standings.message().version));
    if (changes.designated && standings.designated())
        live_.send(designatedNotice(*standings.designated(), standings.designatedVersion()));
}

}  // namespace sokuho::board
