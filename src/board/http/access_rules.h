#pragma once
// Who may use which route. Reports come from the uploader beside the board (a loopback peer),
// or, when the board was started with --ingest-secret, from any address under a path that holds
// the secret after the ingest prefix ("/zefa/TOKEN/pravelon.php"). The secret is taken out of
// the path before the routes see it, so the routes and the stored target never hold it.

#include <QByteArray>
#include <optional>

#include "board/http/http_request.h"
#include "board/http/route_table.h"

namespace sokuho::board {

class AccessRules {
public:
    // `secret` empty: reports from loopback peers only.
    AccessRules(QByteArray ingestPrefix, QByteArray secret);

    // Takes a secret that follows the ingest prefix out of the path, marking the request as
    // sent under it; any other path stays as it is.
    void takeSecret(HttpRequest& request) const;

    // Why the request may not use a route of that access; nothing when it may.
    std::optional<Answer> refusal(Access access, const HttpRequest& request) const;

private:
    QByteArray prefix_;
    QByteArray secret_;
};

}  // namespace sokuho::board
