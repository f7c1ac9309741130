#include "board/http/access_rules.h"

#include "board/http/bounded_tcp_server.h"
#include "board/http/ingest_secret.h"

namespace sokuho::board {

AccessRules::AccessRules(QByteArray ingestPrefix, QByteArray secret)
    : prefix_(std::move(ingestPrefix)), secret_(std::move(secret)) {}

void AccessRules::takeSecret(HttpRequest& request) const {
    if (secret_.isEmpty() || !request.path.startsWith(prefix_)) return;
    const qsizetype slash = request.path.indexOf('/', prefix_.size());
    if (slash < 0) return;
    const QByteArrayView shown(request.path.constData() + prefix_.size(), slash - prefix_.size());
    if (!constantTimeEqual(shown, secret_)) return;
    request.path.remove(prefix_.size(), slash + 1 - prefix_.size());
    request.secretShown = true;
}

std::optional<Answer> AccessRules::refusal(Access access, const HttpRequest& request) const {
    switch (access) {
        case Access::Public:
            return std::nullopt;
        case Access::Ingest:
            if (!secret_.isEmpty()) {
                if (request.secretShown) return std::nullopt;
                return textAnswer(Status::Forbidden,
                                  "403 reports are taken under the board's secret path only");
            }
            if (isLoopbackPeer(request.peer)) return std::nullopt;
            return textAnswer(Status::Forbidden, "403 reports are taken from this machine only");
    }
    return std::nullopt;
}

}  // namespace sokuho::board
