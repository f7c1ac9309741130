/*
 * Checks and prepares what the relay is configured with: whether an address can be used, how it
 * may be shown, which certificates are believed and how long to wait between tries. The functions
 * hold no state; a bad address comes back as text, a bad certificate file as an Error.
 */
#include "board/http/relay_settings.h"

#include <QFile>
#include <QSslCertificate>
#include <algorithm>
#include <cmath>

#include "platform/error.h"

namespace sokuho::board {

QString relayAddressFault(const QUrl& url) {
    if (!url.isValid()) return QStringLiteral("--relay-to wants a URL");
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return QStringLiteral("--relay-to wants an http:// or https:// URL");
    if (url.host().isEmpty()) return QStringLiteral("--relay-to wants a host");
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return QStringLiteral("--relay-to wants no user, query or fragment");
    // Script names are appended straight to this path, hence the closing slash. It also goes into
    // the request line as it stands, where a blank or a control character would break the line
    // apart.
    const QString path = url.path(QUrl::FullyEncoded);
    if (!path.startsWith(QLatin1Char('/')) || !path.endsWith(QLatin1Char('/')))
        return QStringLiteral("--relay-to wants the uploader's base URL, ending in /");
    for (const QChar c : path)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return QStringLiteral("--relay-to wants a path without blanks");
    return {};
}

QString shownRelayAddress(const QUrl& url) {
    QStringList segments = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    // "/zefa/TOKEN/" splits into "", "zefa", "TOKEN", "".
    if (segments.size() > 3) segments[segments.size() - 2] = QStringLiteral("***");
    QUrl shown = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment |
                              QUrl::RemovePath);
    return shown.toString(QUrl::FullyEncoded) + segments.join(QLatin1Char('/'));
}

QSslConfiguration relayTlsConfiguration(const QString& trustFile) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Returning before any certificate is set leaves the default configuration as it was, with the
    // system's own way of finding its store.
    if (trustFile.isEmpty()) return tls;
    QFile file(trustFile);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("--relay-trust %1: %2").arg(trustFile, file.errorString()));
    const QList<QSslCertificate> own = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (own.isEmpty())
        throw Error(
            QStringLiteral("--relay-trust %1: no PEM certificate in the file").arg(trustFile));
    // Naming certificates replaces the store the system would look up on demand, so it is named
    // too.
    tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + own);
    return tls;
}

// With 500 and 30000 ms, try 1 has a step of 500 and waits exactly 500, as its lower half is
// raised to the minimum. Try 2 waits 500 to 1000. Try 7 would step to 32000, is held at 30000 and
// waits 15000 to 30000. The exponent stops at 30 and the cap is applied in double, so the
// conversion to int cannot overflow however long the retries go on.
int retryDelayMs(const RelaySettings& settings, int attempt, double random01) {
    const double step =
        std::min(double(settings.retryMaxMs),
                 double(settings.retryMinMs) * std::pow(2.0, std::clamp(attempt - 1, 0, 30)));
    const double jittered = step / 2 + random01 * step / 2;
    return int(std::max(double(settings.retryMinMs), jittered));
}

}  // namespace sokuho::board
