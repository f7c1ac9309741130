#include "transport/http_navigator.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <mutex>
#include <optional>

#include "platform/cp932_text.h"
#include "platform/error.h"
#include "transport/http_status.h"
#include "transport/time_limit_text.h"
#include "transport/url_encoding.h"
#include "transport/wait_for.h"

namespace sokuho {

namespace {

QString replyErrorText(QNetworkReply::NetworkError error, const QString& detail) {
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
            return QStringLiteral("connection refused");
        case QNetworkReply::HostNotFoundError:
            return QStringLiteral("host not found");
        case QNetworkReply::RemoteHostClosedError:
            return QStringLiteral("the server closed the connection without a whole answer");
        case QNetworkReply::TooManyRedirectsError:
            return QStringLiteral("too many redirects");
        case QNetworkReply::InsecureRedirectError:
            return QStringLiteral("redirect to a less secure address refused");
        case QNetworkReply::SslHandshakeFailedError:
            return QStringLiteral("secure connection failed: %1").arg(detail);
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
            return QStringLiteral("proxy failed: %1").arg(detail);
        default:
            return detail;
    }
}

}  // namespace

HttpNavigator::HttpNavigator(int timeLimitMs)
    : timeLimitMs_(timeLimitMs), network_(std::make_unique<QNetworkAccessManager>()) {
    static std::once_flag proxyOnce;
    std::call_once(proxyOnce, [] { QNetworkProxyFactory::setUseSystemConfiguration(true); });
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

HttpNavigator::~HttpNavigator() = default;

void HttpNavigator::navigate(const std::string& urlText) {
    const HttpUrl parts = splitHttpUrl(urlText);
    // Escaped here, once: Qt must take the bytes as they are and not escape them again.
    const std::string encoded = parts.authority() + encodeRequestTarget(parts.target);
    const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(encoded), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        throw Error(QStringLiteral("not a URL: %1").arg(text::toUnicode(encoded)),
                    Error::Retry::Futile);
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);

    LocalWait wait;
    bool timedOut = false;
    std::unique_ptr<QNetworkReply> reply(network_->get(request));
    QNetworkReply* r = reply.get();
    // The page is nobody's to read: take it off the wire and drop it.
    QObject::connect(r, &QNetworkReply::readyRead, wait.context(),
                     [r] { r->skip(r->bytesAvailable()); });
    QObject::connect(r, &QNetworkReply::finished, wait.context(), [&] { wait.finish(); });
    wait.addLimit(timeLimitMs_, [&] {
        // A report sent from inside this wait (the follower's timer runs here) can hold this
        // loop past its reply's end; only a reply still open has timed out.
        timedOut = !r->isFinished();
        wait.finish();
    });
    if (!r->isFinished()) wait.run();

    if (timedOut) {
        QObject::disconnect(r, nullptr, wait.context(), nullptr);
        r->abort();
        throw Error(QStringLiteral("timed out after %1").arg(timeLimitText(timeLimitMs_)));
    }

    if (r->error() == QNetworkReply::TooManyRedirectsError ||
        r->error() == QNetworkReply::InsecureRedirectError)
        throw Error(replyErrorText(r->error(), r->errorString()));
    const QVariant statusAttribute = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (statusAttribute.isValid()) {
        const int status = statusAttribute.toInt();
        if (!isSuccessStatus(status)) {
            const QString reason =
                r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            throw Error(statusFailureText(
                status, reason.isEmpty() ? QString() : QLatin1Char(' ') + reason));
        }
    }
    if (r->error() != QNetworkReply::NoError)
        throw Error(replyErrorText(r->error(), r->errorString()));
    if (!statusAttribute.isValid()) throw Error(QStringLiteral("no HTTP answer"));
}

}  // namespace sokuho
