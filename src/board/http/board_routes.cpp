/*
 * Holds the table of paths and sends each request through the same steps: target length and host,
 * the secret, the route, access, then the handler. The constructor fills the table once and
 * prepares the poster's answers; after that answer() only looks things up. take, read and write
 * wrap the methods of the ingest, API and admin parts as handlers, while page and relay answer by
 * themselves. upgradeRefusal puts a WebSocket handshake through the same first checks. The
 * handlers keep a pointer to this object, so it has to stay where it was built.
 */
#include "board/http/board_routes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "board/qr_code_svg.h"

namespace sokuho::board {

namespace {

using enum Method;

// Registered for whatever else lies under the prefix, with Ingest access, so a sender without that
// access meets its refusal instead of this answer.
void noSuchScript(const HttpRequest&, const Reply& reply) {
    reply(textAnswer(Status::NotFound, "404 no such script"));
}

// The one path that becomes a WebSocket; a request without the upgrade gets 426 there.
const QByteArray kLivePath = "/live";

void upgradeRequired(const HttpRequest&, const Reply& reply) {
    reply(textAnswer(Status::UpgradeRequired, "426 /live is a WebSocket",
                     {{"Upgrade", "websocket"}}));
}

// The Allow header's value.
QByteArray allowed(Methods methods) {
    // The order here is the order in the header: Get and Put together give "GET, HEAD, PUT".
    static const std::pair<Method, const char*> names[] = {
        {Get, "GET"},         {Head, "HEAD"},       {Post, "POST"},
        {Put, "PUT"},         {Delete, "DELETE"},   {Patch, "PATCH"},
        {Options, "OPTIONS"}, {Connect, "CONNECT"}, {Trace, "TRACE"}};
    QList<QByteArray> taken;
    // HEAD is answered wherever GET is (as GET without the body).
    if (methods.testFlag(Get)) methods |= Head;
    for (const auto& [method, name] : names)
        if (methods.testFlag(method)) taken << name;
    return taken.join(", ");
}

}  // namespace

// config_ is declared first in the class and so is initialised first. The other members must read
// config_, not the parameter, which has been moved from by then.
BoardRoutes::BoardRoutes(Board& board, BoardServerConfig config)
    : config_(std::move(config)),
      access_(config_.prefix, config_.token, config_.names, config_.tls),
      ingest_(board, config_.limits),
      admin_(board),
      api_(board.state()),
      web_(config_.webRoot) {
    using enum Access;
    const auto script = [this](Script s) { return config_.prefix + scriptName(s); };
    const Handler page = [this](const HttpRequest& r, const Reply& reply) { this->page(r, reply); };
    const Handler relay = [this](const HttpRequest& r, const Reply& reply) {
        this->relay(r, reply);
    };
    // A page's file under a path of its own (/admin, /speaker, /print/{race}/{run}).
    const auto pageFile = [this](const QByteArray& file) -> Handler {
        // The request is taken by value so that its path can be replaced: page() finds the file by
        // path, and /print/{race}/{run} names none.
        return [this, file](HttpRequest r, const Reply& reply) {
            r.path = file;
            this->page(r, reply);
        };
    };
    const Handler adminPage = pageFile("/admin.html");
    // The spectators' poster: the address and its QR code, made once.
    if (const auto svg = qrCodeSvg(config_.posterAddress.toUtf8())) {
        qrCode_ = WebFile{*svg, contentTypeFor(QStringLiteral("qr.svg")), {}, {}, {}};
        finishFile(*qrCode_);
    }
    // Must come after the code is drawn, since it records whether there is one.
    const QByteArray poster =
        QJsonDocument(QJsonObject{{"address", config_.posterAddress}, {"qrCode", !!qrCode_}})
            .toJson(QJsonDocument::Compact);
    posterJson_ = WebFile{poster, "application/json; charset=utf-8", {}, {}, {}};
    finishFile(posterJson_);
    const Handler posterAddress = [this](const HttpRequest& r, const Reply& reply) {
        reply(taggedAnswer(r, posterJson_));
    };
    const Handler qrCode = [this](const HttpRequest& r, const Reply& reply) {
        reply(qrCode_ ? taggedAnswer(r, *qrCode_)
                      : textAnswer(Status::NotFound, "404 this board draws no QR codes"));
    };
    // The operator's page and writes, from this machine or (with the secret) under the ingest
    // prefix, where the page's relative requests stay.
    const auto operatorPath = [this](const QByteArray& path, bool underPrefix) {
        return underPrefix ? config_.prefix + path : '/' + path;
    };
    // clang-format off
    //          method      path                                access  handler
    routes_.add(Get,        script(Script::Status),             Ingest, take(Script::Status));
    routes_.add(Get,        script(Script::Designation),        Ingest, take(Script::Designation));
    routes_.add(Post,       script(Script::Message),            Ingest, take(Script::Message));
    // Each operator route is added twice: "admin" becomes /zefa/admin with the default prefix, and
    // /admin.
    for (const bool p : {true, false}) {
    routes_.add(Get,        operatorPath("admin", p),                         Operator, adminPage);
    routes_.add(Put,        operatorPath("api/races/{race}/start-list", p),   Operator, write(&RaceAdmin::putStartList));
    routes_.add(Put,        operatorPath("api/races/{race}", p),              Operator, write(&RaceAdmin::putRace));
    routes_.add(Put,        operatorPath("api/races/{race}/runs/{run}/phase", p), Operator, write(&RaceAdmin::putPhase));
    }
    routes_.add(Get,        config_.prefix + "api/races",       Operator, read(&ReadApi::races));
    routes_.add(Get,        config_.prefix + "api/feed",        Operator, read(&ReadApi::feed));
    routes_.add(Get,        config_.prefix + "api/relay",       Operator, relay);
    // Any method, so that an unknown script gets a 404 whatever the method, not a 405.
    routes_.add(kAnyMethod, config_.prefix + "*",               Ingest, noSuchScript);
    routes_.add(Get,        "/api/races",                       Public, read(&ReadApi::races));
    routes_.add(Get,        "/api/races/{race}/runs/2/start-order.csv", Public, read(&ReadApi::startOrderCsv));
    routes_.add(Get,        "/api/races/{race}/runs/2/start-order", Public, read(&ReadApi::startOrder));
    routes_.add(Get,        "/api/races/{race}/runs/1/start-order", Public, read(&ReadApi::firstStartOrder));
    routes_.add(Get,        "/api/races/{race}/runs/{run}.csv", Public, read(&ReadApi::runCsv));
    routes_.add(Get,        "/api/races/{race}/runs/{run}",     Public, read(&ReadApi::run));
    routes_.add(Get,        "/api/message",                     Public, read(&ReadApi::message));
    routes_.add(Get,        "/api/feed",                        Public, read(&ReadApi::feed));
    routes_.add(Get,        "/api/relay",                       Public, relay);
    routes_.add(Get,        "/api/poster",                      Public, posterAddress);
    // Being a GET route, it leaves a write to an unknown API path to the 405 in answer().
    routes_.add(Get,        "/api/*",                           Public, read(&ReadApi::notFound));
    // Any method, so that a plain request here is told to upgrade and not that its method is
    // wrong.
    routes_.add(kAnyMethod, kLivePath,                          Public, upgradeRequired);
    routes_.add(Get,        "/speaker",                         Public, pageFile("/speaker.html"));
    routes_.add(Get,        "/print/{race}/{run}",              Public, pageFile("/print.html"));
    routes_.add(Get,        "/poster",                          Public, pageFile("/poster.html"));
    routes_.add(Get,        "/qr.svg",                          Public, qrCode);
    // Only files known when the board starts get a route.
    for (const QByteArray& file : web_.paths())
        routes_.add(Get,    file,                               Public, page);
    // clang-format on
}

std::optional<Answer> BoardRoutes::targetRefusal(const HttpRequest& request) const {
    // The "?" counts as one: "/api/feed?x=1" is 9 + 1 + 3 = 13. A null query means there was no
    // "?", while an empty one still adds 1. A target of exactly maxTarget passes.
    const qsizetype target =
        request.path.size() + (request.query.isNull() ? 0 : 1 + request.query.size());
    if (target > config_.limits.maxTarget)
        return textAnswer(Status::UriTooLong,
                          "414 request target over " + sizeText(config_.limits.maxTarget));
    return access_.misdirected(request);
}

std::optional<Answer> BoardRoutes::upgradeRefusal(HttpRequest request) const {
    // Before takeSecret, so the length is that of the target as sent, secret included.
    if (auto refused = targetRefusal(request)) return refused;
    // Works on this function's own copy of the request; the caller's keeps its path.
    access_.takeSecret(request);
    if (request.path != kLivePath) return textAnswer(Status::NotFound, "404 no WebSocket here");
    return access_.refusal(Access::Public, request);
}

void BoardRoutes::answer(HttpRequest request, const Reply& reply) {
    if (auto refused = targetRefusal(request)) return reply(*refused);
    // The routes are written without the token, so the secret has to be dealt with before the path
    // is looked up.
    access_.takeSecret(request);
    // There are three outcomes: no route has this path (404), some have it but not for this method
    // (405 or a refusal), or one fits.
    RouteMatch match = routes_.find(request.method, request.path);
    if (match.samePath.empty()) return reply(textAnswer(Status::NotFound, "404 not found"));
    if (!match.route) {
        // Who may use none of the path's routes is not told which methods it takes.
        std::optional<Answer> refused;
        bool admitted = false;
        Methods methods;
        for (const Route* route : match.samePath) {
            // Methods are gathered from each route of the path, even those that would refuse this
            // sender; one route that admits is enough to be shown the list.
            methods |= route->methods;
            auto refusal = access_.refusal(route->access, request);
            admitted = admitted || !refusal;
            // Keeps the first real refusal; an empty one from a route that admits leaves `refused`
            // open for the next.
            if (!refused) refused = std::move(refusal);
        }
        // `refused` is surely set here: samePath is not empty, and each of its routes refused. A
        // stranger's DELETE on /admin thus gets the operator refusal, not an Allow header.
        if (!admitted) return reply(*refused);
        // Nothing under /api/ takes a write.
        const QByteArray text = request.path.startsWith("/api/") ? "405 the API is read-only"
                                                                 : "405 method not allowed";
        return reply(textAnswer(Status::MethodNotAllowed, text, {{"Allow", allowed(methods)}}));
    }
    // Access is settled before the handler runs, so handlers do not check it again.
    if (auto refused = access_.refusal(match.route->access, request)) return reply(*refused);
    // Handlers find the {race} and {run} of the path here.
    request.params = std::move(match.params);
    match.route->handler(request, reply);
}

Handler BoardRoutes::take(Script script) {
    // Unlike read and write, which reply with a returned Answer, this hands the reply on and
    // Ingest calls it.
    return [this, script](const HttpRequest& request, const Reply& reply) {
        ingest_.take(script, request, reply);
    };
}

Handler BoardRoutes::write(Answer (RaceAdmin::*part)(const HttpRequest&)) {
    return [this, part](const HttpRequest& request, const Reply& reply) {
        // A venue board's relay forwards the operator's requests under the ingest prefix.
        const QByteArray target = request.path.startsWith(config_.prefix)
                                      ? '/' + request.path.mid(config_.prefix.size())
                                      : request.path;
        // True means the reply has been taken over; going on would apply the write here as well
        // and answer twice.
        if (ingest_.takeForwarded(target, request, reply)) return;
        reply((admin_.*part)(request));
    };
}

Handler BoardRoutes::read(Answer (ReadApi::*part)(const HttpRequest&)) {
    return [this, part](const HttpRequest& request, const Reply& reply) {
        reply((api_.*part)(request));
    };
}

void BoardRoutes::relay(const HttpRequest&, const Reply& reply) const {
    // Calling an unset std::function would throw, so a board without a relay gets a fixed "off"
    // status.
    const QJsonObject status = config_.relayStatus
                                   ? config_.relayStatus()
                                   : QJsonObject{{"to", QJsonValue::Null},
                                                 {"state", "off"},
                                                 {"forwarded", 0},
                                                 {"backlog", 0},
                                                 {"lastError", QJsonValue::Null},
                                                 {"lastForwarded", QJsonValue::Null}};
    reply(Answer{Status::Ok,
                 "application/json; charset=utf-8",
                 QJsonDocument(status).toJson(QJsonDocument::Compact),
                 {{"Cache-Control", "no-store"}}});
}

void BoardRoutes::page(const HttpRequest& request, const Reply& reply) const {
    // Decoded so that an escaped spelling of a file's name finds the same file.
    const QString path = QUrl::fromPercentEncoding(request.path);
    const WebFile* file = web_.find(path);
    // Reached when a page named in the constructor, such as /speaker.html, is not among the files.
    if (!file) return reply(textAnswer(Status::NotFound, "404 not found"));
    // Below the prefix of this set of files a file never changes: kept for a year, never asked
    // again. The plain names are asked again (by ETag) each time.
    reply(taggedAnswer(request, *file,
                       web_.versioned(path) ? "public, max-age=31536000, immutable" : "no-cache"));
}

}  // namespace sokuho::board
