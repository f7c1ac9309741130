#pragma once
// One HTTP request over a connection of its own, decided on the answer's head. The request
// goes out once: nothing here sends it again, whatever the server does. As soon as the final
// status line and headers are in, the connection is dropped: no answer's body is ever used, and
// a server that keeps sending one (or announces gigabytes) must not hold a delivered report.

#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QString>
#include <string>

#include "transport/http_response.h"

namespace sokuho {

struct HttpHop {
    std::string host;  // to connect to: the server's, or an HTTP proxy's; no IPv6 brackets
    int port = 80;
    bool tls = false;
    // What a secure connection believes (see TlsTrust); the server's certificate and name are
    // checked whatever it says.
    QSslConfiguration tlsConfiguration = QSslConfiguration::defaultConfiguration();
    // Applied to the socket: a tunnel (HTTP CONNECT or SOCKS) or none. A plain HTTP proxy that
    // takes absolute URIs is reached by naming it in host and port instead.
    QNetworkProxy socketProxy = QNetworkProxy(QNetworkProxy::NoProxy);
    std::string peerName;  // the server's name, for the secure connection and error texts
};

struct ExchangeLimits {
    int connectMs = 10'000;  // name lookup, connection and secure handshake
    int answerMs = 10'000;   // from the start to the end of the answer's head
};

// Sends the request bytes and returns the reader holding the final answer's head (status,
// headers, cookies). Throws SendFailure when the connection fails, the time runs out or what
// came back is not an HTTP answer (retryable), or when the secure connection failed (one the
// operator must mend: the reason names the certificate's fault). Waits in a local event loop that
// keeps painting and leaves user input queued.
HttpResponseReader exchangeHead(const HttpHop& hop, const std::string& request,
                                const ExchangeLimits& limits);

// The answer's reason phrase as a failure text may show it: printable, one line, short.
QString readableReason(const std::string& reason);

}  // namespace sokuho
