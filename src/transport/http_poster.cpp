/*
 * Sends one multipart body per call as a hand-built HTTP/1.0 request and judges the result from
 * the answer's head. post() checks the URL and boundary, builds the request with the cookies held
 * so far, runs the exchange, stores the answer's cookies and then turns its status into a return
 * or a SendFailure. The cookie list carries over from one post to the next, and posting_ keeps two
 * posts from overlapping.
 */
#include "transport/http_poster.h"

#include <QDateTime>
#include <QNetworkCookie>
#include <QScopeGuard>
#include <algorithm>
#include <optional>

#include "platform/ascii.h"
#include "platform/cp932_text.h"
#include "platform/error.h"
#include "transport/http_exchange.h"
#include "transport/http_status.h"
#include "transport/send_failure.h"
#include "transport/url_encoding.h"

namespace sokuho {

namespace {

// Stricter than holdsControl: the boundary stands unquoted in the Content-Type line, where a blank
// would cut it short.
bool holdsControlOrBlank(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c == ' ' || ascii::isControl(c); });
}

bool holdsControl(const QByteArray& s) {
    return std::any_of(s.begin(), s.end(), ascii::isControl);
}

std::string buildRequest(const HttpUrl& url, const std::string& boundary, const std::string& body,
                         const std::string& cookies) {
    std::string head;
    // A blank or line break in the target would end it early, so it is escaped: "/a b" goes out as
    // "/a%20b".
    head += "POST " + encodeRequestTarget(url.target) + " HTTP/1.0\r\n";
    head += "Connection: keep-alive\r\n";
    head += "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n";
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    head += "Host: " + url.hostHeader() + "\r\n";
    head += "Accept: text/html, */*\r\n";
    head += "Accept-Encoding: identity\r\n";
    // The agent string the server's scripts have always been given.
    head += "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n";
    if (!cookies.empty()) head += "Cookie: " + cookies + "\r\n";
    head += "\r\n";
    return head + body;
}

}  // namespace

HttpPoster::HttpPoster() : HttpPoster(TimeLimits{}) {}

HttpPoster::HttpPoster(TimeLimits limits) : limits_(limits) {}

HttpPoster::~HttpPoster() = default;

std::string HttpPoster::cookieHeader() const {
    std::string header;
    for (const auto& [name, value] : cookies_) {
        if (!header.empty()) header += "; ";
        header += name + '=' + value;
    }
    return header;
}

// Cookies are keyed by name alone; domain and path are not looked at. A name met again gets its
// new value in place.
void HttpPoster::keepCookies(const std::vector<std::string>& setCookies) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const auto& line : setCookies) {
        for (const QNetworkCookie& cookie :
             QNetworkCookie::parseCookies(QByteArray::fromStdString(line))) {
            // A cookie goes back into a header line of ours: one that could break that line is
            // not kept.
            if (cookie.name().isEmpty() || holdsControl(cookie.name()) ||
                holdsControl(cookie.value()) || cookie.name().contains(';') ||
                cookie.name().contains('=') || cookie.value().contains(';'))
                continue;
            const std::string name = cookie.name().toStdString();
            const auto kept = std::find_if(cookies_.begin(), cookies_.end(),
                                           [&](const auto& c) { return c.first == name; });
            const QDateTime expires = cookie.expirationDate();
            // A past date is how a server deletes a cookie. One without a date has an invalid
            // expirationDate and is kept.
            if (expires.isValid() && expires <= now) {
                if (kept != cookies_.end()) cookies_.erase(kept);
            } else if (kept != cookies_.end()) {
                kept->second = cookie.value().toStdString();
            } else {
                cookies_.emplace_back(name, cookie.value().toStdString());
            }
        }
    }
}

void HttpPoster::post(const std::string& urlText, const std::string& boundary,
                      const std::string& body) {
    // The exchange waits in an event loop, so a timer can call post() again before the first call
    // has returned; the second is refused before it sends anything.
    if (posting_) throw Error(QStringLiteral("a message is still being sent"));
    const HttpUrl url = checkedUrl(urlText, boundary);

    const std::string request = buildRequest(url, boundary, body, cookieHeader());
    // Raised after the steps that can refuse the input, and lowered by the guard on a throw too; a
    // flag left standing would block later posts.
    posting_ = true;
    const auto notPosting = qScopeGuard([this] { posting_ = false; });

    const HttpResponseReader answer = exchange(url, request);
    // Cookies count from every answer whose head was read, a refused one too.
    keepCookies(answer.setCookies());
    // Comes last because it throws, which would lose the cookies of a refused answer.
    checkAnswer(answer);
}

HttpUrl HttpPoster::checkedUrl(const std::string& urlText, const std::string& boundary) {
    HttpUrl url = splitHttpUrl(urlText);
    if (boundary.empty() || holdsControlOrBlank(boundary))
        throw Error(
            QStringLiteral("refused: the multipart boundary is empty or holds blanks, "
                           "line breaks or control characters"));
    return url;
}

HttpResponseReader HttpPoster::exchange(const HttpUrl& url, const std::string& request) const {
    // The messages go straight to the server, whatever proxy the system names.
    HttpHop hop;
    hop.host = url.connectHost();
    hop.port = url.port;
    hop.peerName = url.connectHost();
    hop.tls = url.scheme == "https";
    // configuration() throws when a named certificate file cannot be read; asking for https alone
    // keeps such a file from stopping plain http posts.
    if (hop.tls) hop.tlsConfiguration = trust_.configuration();
    return exchangeHead(hop, request, ExchangeLimits{limits_.connectMs, limits_.exchangeMs});
}

// A 302 to /next fails as retryable with "redirect to /next not followed" in its text, a 404 as
// permanent. A success status does not outweigh a Location: a 201 that names one fails as well.
void HttpPoster::checkAnswer(const HttpResponseReader& answer) {
    const int status = answer.status();
    const std::optional<std::string> location = answer.header("Location");
    if (!isSuccessStatus(status))
        throw statusFailure(
            status, readableReason(answer.reason()),
            location ? QStringLiteral("redirect to %1 not followed").arg(text::toUnicode(*location))
                     : QString());
    if (location)
        throw SendFailure(QStringLiteral("HTTP %1 names a Location (%2): redirect not followed")
                              .arg(status)
                              .arg(text::toUnicode(*location)),
                          SendFailureKind::Retryable);
}

}  // namespace sokuho
