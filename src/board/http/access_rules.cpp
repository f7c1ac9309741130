#include "board/http/access_rules.h"

#include "board/http/ingest_secret.h"

namespace sokuho::board {

namespace {

// The marks a browser puts on a request a page makes it send.
bool hasBrowserMarks(const HttpRequest& request) {
    const QByteArray site = request.header("Sec-Fetch-Site");
    return (!site.isEmpty() && site != "none") || !request.header("Origin").isEmpty() ||
           !request.header("Referer").isEmpty();
}

}  // namespace

AccessRules::AccessRules(QByteArray ingestPrefix, QByteArray secret, QStringList names, bool tls)
    : prefix_(std::move(ingestPrefix)),
      secret_(std::move(secret)),
      names_(QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("localhost"),
                         QStringLiteral("[::1]")} +
             names),
      tls_(tls) {}

bool AccessRules::isOwnName(const QString& authority, const QHostAddress& local) const {
    QString host = authority.toLower();
    // A port may follow the name; an IPv6 address is in brackets.
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0 && colon > host.lastIndexOf(QLatin1Char(']'))) {
        bool digits = false;
        host.mid(colon + 1).toUShort(&digits);
        if (!digits && colon + 1 != host.size()) return false;
        host.truncate(colon);
    }
    if (host.endsWith(QLatin1Char('.'))) host.chop(1);  // the fully qualified form
    if (names_.contains(host)) return true;
    // The address the request came in on, as a phone on the venue's network names a board
    // listening on every address: an address is no name that another site could point here.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    const QHostAddress named(host);
    return !named.isNull() && !local.isNull() &&
           named.isEqual(local, QHostAddress::TolerantConversion);
}

std::optional<Answer> AccessRules::misdirected(const HttpRequest& request) const {
    const QByteArray host = request.header("Host");
    const bool foreign =
        (!host.isEmpty() && !isOwnName(QString::fromLatin1(host), request.local)) ||
        (!request.targetHost.isEmpty() && !isOwnName(request.targetHost, request.local));
    if (!foreign) return std::nullopt;
    return textAnswer(Status::MisdirectedRequest, "421 this board does not answer to that name");
}

bool AccessRules::fromOwnPage(const HttpRequest& request) const {
    const QByteArray site = request.header("Sec-Fetch-Site");
    if (!site.isEmpty() && site != "same-origin") return false;
    const QByteArray origin = request.header("Origin");
    // A browser sends no Origin with a same-origin read; Sec-Fetch-Site is set by the browser
    // alone, so no other site can claim it. A write always carries its Origin.
    const bool read = request.method == Method::Get || request.method == Method::Head;
    if (site == "same-origin" && origin.isEmpty() && read) return true;
    const QByteArray own = (tls_ ? "https://" : "http://") + request.header("Host").toLower();
    return !request.header("Host").isEmpty() && origin.toLower() == own;
}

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
        case Access::Operator:
            if (access == Access::Ingest && hasBrowserMarks(request))
                return textAnswer(Status::Forbidden,
                                  "403 reports are not taken from a browser's page");
            if (access == Access::Operator && hasBrowserMarks(request) && !fromOwnPage(request))
                return textAnswer(Status::Forbidden,
                                  "403 changes are taken from the board's own pages only");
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
