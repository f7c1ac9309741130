/*
 * Requests a URL with GET and follows redirects until an answer succeeds or something fails. Each
 * turn of the loop finds the route for the current URL, builds the request to suit it, has
 * exchangeHead fetch the answer's head and then judges the status. One deadline covers the whole
 * chain, so a redirect gets only the time its predecessors left. A normal return from navigate
 * means success; everything else leaves as an exception.
 */
#include "transport/http_navigator.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QNetworkProxyFactory>
#include <QUrl>

#include "platform/cp932_text.h"
#include "transport/http_exchange.h"
#include "transport/http_status.h"
#include "transport/send_failure.h"
#include "transport/time_limit_text.h"
#include "transport/url_encoding.h"

namespace sokuho {

namespace {

// Other 3xx codes, such as 304, are treated as failures even when they carry a Location.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Where one request goes and how its request line names the resource.
struct Route {
    HttpHop hop;
    bool absoluteTarget = false;  // a plain HTTP proxy is given the whole URI
    std::string proxyAuthorization;
};

Route routeFor(const HttpUrl& url) {
    Route route;
    route.hop.host = url.connectHost();
    route.hop.port = url.port;
    route.hop.tls = url.scheme == "https";
    // Stays the server's name even when the host below becomes a proxy's, so error texts still
    // name the server.
    route.hop.peerName = url.connectHost();

    QUrl asked;
    asked.setScheme(QString::fromStdString(url.scheme));
    asked.setHost(QString::fromStdString(url.connectHost()));
    asked.setPort(url.port);
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(asked));
    // Only the first proxy the system suggests is used; an empty list means a direct connection.
    const QNetworkProxy proxy = proxies.value(0, QNetworkProxy(QNetworkProxy::NoProxy));
    switch (proxy.type()) {
        case QNetworkProxy::HttpProxy:
        case QNetworkProxy::HttpCachingProxy:
            // Without TLS the proxy itself becomes the host to connect to and reads the request,
            // so its credentials travel as a header. A tunnel instead takes them from the
            // QNetworkProxy given to the socket.
            if (!route.hop.tls) {
                route.hop.host = proxy.hostName().toStdString();
                route.hop.port = proxy.port();
                route.absoluteTarget = true;
                if (!proxy.user().isEmpty())
                    route.proxyAuthorization =
                        "Basic " + (proxy.user() + QLatin1Char(':') + proxy.password())
                                       .toUtf8()
                                       .toBase64()
                                       .toStdString();
            } else if (proxy.type() == QNetworkProxy::HttpProxy) {
                route.hop.socketProxy = proxy;  // a CONNECT tunnel to the server
            }
            break;
        case QNetworkProxy::Socks5Proxy:
            route.hop.socketProxy = proxy;
            break;
        default:
            break;
    }
    return route;
}

std::string requestFor(const HttpUrl& url, const Route& route) {
    const std::string target = encodeRequestTarget(url.target);
    std::string request = "GET ";
    // For the target "/a?b" a server gets "GET /a?b", whereas a plain proxy gets scheme and host
    // in front of it, since it must learn from this line where to go. The Host header names the
    // server in both cases.
    request += route.absoluteTarget ? url.scheme + "://" + url.hostHeader() + target : target;
    request += " HTTP/1.1\r\n";
    request += "Host: " + url.hostHeader() + "\r\n";
    request += "User-Agent: Mozilla/5.0 (compatible; Sokuho)\r\n";
    request += "Accept: */*\r\n";
    request += "Accept-Encoding: identity\r\n";
    // One request per connection: nothing is left open that could carry it again.
    request += "Connection: close\r\n";
    if (!route.proxyAuthorization.empty())
        request += "Proxy-Authorization: " + route.proxyAuthorization + "\r\n";
    request += "\r\n";
    return request;
}

// The URL a Location leads to, resolved against the URL that was asked for. The fragment
// never goes on the wire.
std::string redirectTarget(const HttpUrl& from, const std::string& location) {
    // With "/a/b?x" asked for, a Location of "c#top" loses "#top" and resolves to "/a/c" on the
    // same host; an absolute Location replaces the base. Without a "#", find gives npos and the
    // whole text is kept.
    const std::string withoutFragment = location.substr(0, location.find('#'));
    const QUrl base = QUrl::fromEncoded(
        QByteArray::fromStdString(from.authority() + encodeRequestTarget(from.target)));
    const QUrl next = base.resolved(QUrl::fromEncoded(
        QByteArray::fromStdString(encodeRequestTarget(withoutFragment)), QUrl::TolerantMode));
    return next.toEncoded(QUrl::RemoveFragment).toStdString();
}

// Applied to the caller's URL and to each redirect target, so no route is worked out for a URL
// without a host.
HttpUrl checkedUrl(const std::string& urlText) {
    HttpUrl url = splitHttpUrl(urlText);
    if (url.host.empty())
        throw Error(QStringLiteral("not a URL: %1").arg(text::toUnicode(urlText)),
                    Error::Retry::Futile);
    return url;
}

}  // namespace

HttpNavigator::HttpNavigator(int timeLimitMs) : timeLimitMs_(timeLimitMs) {}

HttpNavigator::~HttpNavigator() = default;

void HttpNavigator::navigate(const std::string& urlText) {
    HttpUrl url = checkedUrl(urlText);
    const QDeadlineTimer deadline(timeLimitMs_, Qt::PreciseTimer);
    // Captures url by reference, so the message names the server being asked when time ran out,
    // not the first one, and gives the whole limit rather than what was left.
    const auto timedOut = [&] {
        return SendFailure(
            QStringLiteral("timed out after %1: no answer from %2")
                .arg(timeLimitText(timeLimitMs_), QString::fromStdString(url.hostHeader())),
            SendFailureKind::Retryable);
    };

    for (int redirects = 0;; ++redirects) {
        // Worked out again for each redirect, because the proxy can depend on the scheme and host.
        Route route = routeFor(url);
        if (route.hop.tls) route.hop.tlsConfiguration = trust_.configuration();
        const int left = static_cast<int>(deadline.remainingTime());
        // Catches time used up by earlier redirects, and a limit of zero, before anything is sent.
        if (left <= 0) throw timedOut();
        HttpResponseReader answer;
        try {
            // If the limit is 10000 ms and the first answer took 7000, the next request gets about
            // 3000 for connecting and answering alike.
            answer = exchangeHead(route.hop, requestFor(url, route), ExchangeLimits{left, left});
        } catch (const SendFailure&) {
            // The exchange knows only its remaining share and would name that as the limit, so
            // once the deadline has passed its failure is replaced by one naming the full limit.
            if (deadline.hasExpired()) throw timedOut();
            throw;
        }

        const int status = answer.status();
        if (isSuccessStatus(status)) return;
        const std::optional<std::string> location = answer.header("Location");
        if (!isRedirect(status) || !location || location->empty())
            throw statusFailure(status, readableReason(answer.reason()));

        // Tested after the success check, so kMaxRedirects redirects are followed and the answer
        // to the last may still succeed; only one more redirect fails.
        if (redirects == kMaxRedirects)
            throw SendFailure(
                QStringLiteral("too many redirects (more than %1)").arg(kMaxRedirects),
                SendFailureKind::Retryable);
        const std::string next = redirectTarget(url, *location);
        HttpUrl nextUrl = checkedUrl(next);
        // Going from http to https is allowed, but once on https the chain must stay there. The
        // check comes before the observer and the next request, so a refused target is neither
        // reported nor contacted.
        if (url.scheme == "https" && nextUrl.scheme != "https")
            throw SendFailure(QStringLiteral("redirect to a less secure address refused: %1")
                                  .arg(text::toUnicode(next)),
                              SendFailureKind::Retryable);
        if (redirectObserver_) redirectObserver_(status, next);
        url = std::move(nextUrl);
    }
}

}  // namespace sokuho
