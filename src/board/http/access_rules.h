#pragma once
// Who may use which route. Reports come from the uploader beside the board (a loopback peer),
// or, when the board was started with --ingest-secret, from any address under a path that holds
// the secret after the ingest prefix ("/zefa/TOKEN/pravelon.php"). The secret is taken out of
// the path before the routes see it, so the routes and the stored target never hold it.
//
// A browser on the board's machine is a loopback peer too, and any page it shows can make it
// send requests: writes therefore also look at the marks a browser puts on them. The uploader
// sends none of them; the operator's writes come from a client without them or from the
// board's own pages. A request naming a host that is not the board's (another site's name
// pointed at the board, DNS rebinding) is not served at all.

#include <QByteArray>
#include <QStringList>
#include <optional>

#include "board/http/http_request.h"
#include "board/http/route_table.h"

namespace sokuho::board {

class AccessRules {
public:
    // `secret` empty: reports from loopback peers only. `names`: the host names the board
    // answers to besides 127.0.0.1, localhost and [::1], lower case, without a port. `tls`: the
    // board's own origin is https.
    AccessRules(QByteArray ingestPrefix, QByteArray secret, QStringList names = {},
                bool tls = false);

    // Takes a secret that follows the ingest prefix out of the path, marking the request as
    // sent under it; any other path stays as it is.
    void takeSecret(HttpRequest& request) const;

    // Why the request may not use a route of that access; nothing when it may.
    std::optional<Answer> refusal(Access access, const HttpRequest& request) const;

    // 421 when the request names a host that is not the board's; nothing when it is the board's
    // or names none (HTTP/1.0).
    std::optional<Answer> misdirected(const HttpRequest& request) const;

private:
    bool isOwnName(const QString& authority, const QHostAddress& local) const;
    bool fromOwnPage(const HttpRequest& request) const;

    QByteArray prefix_;
    QByteArray secret_;
    QStringList names_;
    bool tls_;
};

}  // namespace sokuho::board
