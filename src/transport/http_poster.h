#pragma once
// The text messages' POST: a small HTTP/1.0 client, because the server's script expects the
// request exactly as the uploader has always sent it (request line, header order, boundary).
// Every post goes over a new connection, directly (no proxy), and follows no redirect; cookies
// the server sets are kept for the run and sent back. An https base URL carries the same bytes
// over a secure connection whose certificate is checked (see TlsTrust).

#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "platform/services.h"
#include "transport/http_response.h"
#include "transport/tls_trust.h"
#include "transport/url_encoding.h"

namespace sokuho {

class HttpPoster final : public Poster {
public:
    struct TimeLimits {
        int connectMs = 10'000;   // name lookup and connection
        int exchangeMs = 30'000;  // from the start of the post to the end of the answer's head
    };

    HttpPoster();
    explicit HttpPoster(TimeLimits limits);
    ~HttpPoster() override;

    void setTimeLimits(TimeLimits limits) { limits_ = limits; }

    // Returns once the server's status line said 200-299 and its head named no "Location"; the
    // body is not waited for. Throws SendFailure naming what went wrong otherwise. Waits in a
    // local event loop that leaves user input queued.
    void post(const std::string& url, const std::string& boundary,
              const std::string& body) override;
    void setTrustedCertificateFile(const QString& localPath) override {
        trust_.setCertificateFile(localPath);
    }

    // The cookies kept so far, as the "Cookie" header would carry them (empty when none).
    std::string cookieHeader() const;

private:
    // The steps of a post, in order: the post refused before anything is sent, the exchange
    // over a new connection up to the answer's head, the answer's status.
    static HttpUrl checkedUrl(const std::string& urlText, const std::string& boundary);
    HttpResponseReader exchange(const HttpUrl& url, const std::string& request) const;
    static void checkAnswer(const HttpResponseReader& answer);

    void keepCookies(const std::vector<std::string>& setCookies);

    TimeLimits limits_;
    TlsTrust trust_;
    std::vector<std::pair<std::string, std::string>> cookies_;  // in the order first set
    bool posting_ = false;
};

}  // namespace sokuho
