#pragma once
// Where a venue board's relay forwards to, and how it waits between tries. The address is the
// public board's uploader base URL with its secret ("https://results.example.jp/zefa/TOKEN/"):
// the secret must never show, so whatever the board prints, serves or logs names the address
// as shown(), with the last segment of its path as "***".

#include <QSslConfiguration>
#include <QString>
#include <QUrl>

namespace sokuho::board {

struct RelaySettings {
    QUrl to;
    QString trustFile;  // a PEM certificate believed besides the system's store; empty: none
    // Exponential backoff with jitter between these, and how long one exchange may take.
    int retryMinMs = 500;
    int retryMaxMs = 30'000;
    int timeoutMs = 10'000;
};

// Why `url` cannot be a relay's address (not http or https, no host, a user name, a query or
// fragment, a path that does not end in "/"); empty when it can.
QString relayAddressFault(const QUrl& url);

// "https://results.example.jp/zefa/***/": the address without its secret. A path of one
// segment ("/zefa/", a public board on loopback without a secret) is shown whole.
QString shownRelayAddress(const QUrl& url);

// What the relay's secure connection believes: the system's store, and the certificates of the
// PEM file `trustFile` when one is named. Throws sokuho::Error when the file cannot be read or
// holds no certificate. The board's HTTP layer stands on its own, so this is not the uploader's
// trust of the same shape.
QSslConfiguration relayTlsConfiguration(const QString& trustFile);

// The wait before try `attempt` (1 for the first retry): doubling from the minimum up to the
// maximum, each a random point in the upper half of its step, never under the minimum.
int retryDelayMs(const RelaySettings& settings, int attempt, double random01);

}  // namespace sokuho::board
