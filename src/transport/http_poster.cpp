#include "transport/http_poster.h"

#include <QDateTime>
#include <QNetworkCookie>
#include <QNetworkProxy>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "platform/cp932_text.h"
#include "platform/error.h"
#include "transport/http_response.h"
#include "transport/http_status.h"
#include "transport/time_limit_text.h"
#include "transport/url_encoding.h"
#include "transport/wait_for.h"

namespace sokuho {

namespace {

bool holdsControlOrBlank(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b <= 0x20 || b == 0x7F;
    });
}

bool holdsControl(const QByteArray& s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    });
}

std::string buildRequest(const HttpUrl& url, const std::string& boundary, const std::string& body,
                         const std::string& cookies) {
    std::string head;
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

QString socketErrorText(QAbstractSocket::SocketError error, const HttpUrl& url,
                        const QString& detail) {
    const QString where =
        QString::fromStdString(url.connectHost()) + QLatin1Char(':') + QString::number(url.port);
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return QStringLiteral("connection refused by %1").arg(where);
        case QAbstractSocket::HostNotFoundError:
            return QStringLiteral("host not found: %1").arg(QString::fromStdString(url.host));
        case QAbstractSocket::NetworkError:
            return QStringLiteral("network error with %1: %2").arg(where, detail);
        default:
            return QStringLiteral("sending to %1 failed: %2").arg(where, detail);
    }
}

}  // namespace

HttpPoster::HttpPoster() : HttpPoster(TimeLimits{}) {}

HttpPoster::HttpPoster(TimeLimits limits) : limits_(limits) {}

HttpPoster::~HttpPoster() {
    closeConnection();
}

std::string HttpPoster::cookieHeader() const {
    std::string header;
    for (const auto& [name, value] : cookies_) {
        if (!header.empty()) header += "; ";
        header += name + '=' + value;
    }
    return header;
}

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

void HttpPoster::closeConnection() {
    if (!socket_) return;
    socket_->abort();
    socket_.reset();
}

void HttpPoster::post(const std::string& urlText, const std::string& boundary,
                      const std::string& body) {
    if (posting_) throw Error(QStringLiteral("a message is still being sent"));
    const HttpUrl url = checkedUrl(urlText, boundary);

    closeConnection();
    const std::string request = buildRequest(url, boundary, body, cookieHeader());
    posting_ = true;
    const auto notPosting = qScopeGuard([this] { posting_ = false; });

    HttpResponseReader reader;
    const std::optional<QString> failure = exchange(url, request, reader);
    // Cookies count from every answer read, a refused one too.
    keepCookies(reader.setCookies());
    if (failure) {
        closeConnection();
        throw Error(*failure);
    }
    checkAnswer(reader);
}

HttpUrl HttpPoster::checkedUrl(const std::string& urlText, const std::string& boundary) {
    HttpUrl url = splitHttpUrl(urlText);
    if (url.scheme == "https") throw Error(QStringLiteral("https is not supported"));
    if (boundary.empty() || holdsControlOrBlank(boundary))
        throw Error(
            QStringLiteral("refused: the multipart boundary is empty or holds blanks, "
                           "line breaks or control characters"));
    return url;
}

std::optional<QString> HttpPoster::exchange(const HttpUrl& url, const std::string& request,
                                            HttpResponseReader& reader) {
    socket_ = std::make_unique<QTcpSocket>();
    QTcpSocket* socket = socket_.get();
    // The messages go straight to the server, whatever proxy the system names.
    socket->setProxy(QNetworkProxy::NoProxy);

    LocalWait wait;
    std::optional<QString> failure;
    const auto finishWith = [&](std::optional<QString> why) {
        if (wait.finished()) return;
        failure = std::move(why);
        wait.finish();
    };
    // What has arrived goes to the reader; a complete or broken answer ends the wait. After a
    // failure the socket is being dropped and nothing is read any more.
    const auto readAnswer = [&](bool closed) {
        if (wait.finished()) return;
        const QByteArray data = socket->readAll();
        reader.feed(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
        if (closed) reader.finish();
        if (reader.complete()) {
            finishWith(std::nullopt);
        } else if (reader.failed()) {
            finishWith(QString::fromStdString(reader.error()));
        }
    };

    QTimer* connectLimit = wait.addLimit(limits_.connectMs, [&] {
        finishWith(
            QStringLiteral("connecting to %1 timed out after %2")
                .arg(QString::fromStdString(url.hostHeader()), timeLimitText(limits_.connectMs)));
    });
    wait.addLimit(limits_.exchangeMs, [&] {
        finishWith(
            QStringLiteral("timed out after %1: no complete answer from %2")
                .arg(timeLimitText(limits_.exchangeMs), QString::fromStdString(url.hostHeader())));
    });
    QObject::connect(socket, &QTcpSocket::connected, wait.context(), [&] {
        connectLimit->stop();
        socket->write(request.data(), static_cast<qint64>(request.size()));
    });
    QObject::connect(socket, &QTcpSocket::readyRead, wait.context(), [&] { readAnswer(false); });
    QObject::connect(socket, &QTcpSocket::disconnected, wait.context(), [&] { readAnswer(true); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, wait.context(),
                     [&](QAbstractSocket::SocketError error) {
                         if (error == QAbstractSocket::RemoteHostClosedError) {
                             readAnswer(true);
                         } else {
                             finishWith(socketErrorText(error, url, socket->errorString()));
                         }
                     });

    socket->connectToHost(QString::fromStdString(url.connectHost()),
                          static_cast<quint16>(url.port));
    wait.run();
    return failure;
}

void HttpPoster::checkAnswer(const HttpResponseReader& reader) {
    const int status = reader.status();
    if (!isSuccessStatus(status))
        throw Error(
            statusFailureText(status, reader.header("Location")
                                          ? QStringLiteral(": redirect to %1 not followed")
                                                .arg(text::toUnicode(*reader.header("Location")))
                                          : QString()));
    if (reader.header("Location"))
        throw Error(QStringLiteral("HTTP %1 names a Location (%2): redirect not followed")
                        .arg(status)
                        .arg(text::toUnicode(*reader.header("Location"))));
}

}  // namespace sokuho
