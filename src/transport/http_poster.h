#pragma once
// The text messages' POST: a small HTTP/1.0 client, because the server's script expects the
// request exactly as the uploader has always sent it (request line, header order, boundary).
// Every post goes over a new connection, directly (no proxy), and follows no redirect; cookies
// the server sets are kept for the run and sent back.

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/services.h"
#include "transport/http_response.h"
#include "transport/url_encoding.h"

class QTcpSocket;

namespace sokuho {

class HttpPoster final : public Poster {
public:
    struct TimeLimits {
        int connectMs = 10'000;   // name lookup and connection
        int exchangeMs = 30'000;  // from the start of the post to the end of the answer
    };

    HttpPoster();
    explicit HttpPoster(TimeLimits limits);
    ~HttpPoster() override;

    // Returns once the server answered 200-299 without a "Location" header; throws
    // sokuho::Error naming what went wrong otherwise. Waits in a local event loop that leaves
    // user input queued.
    void post(const std::string& url, const std::string& boundary,
              const std::string& body) override;

    // The cookies kept so far, as the "Cookie" header would carry them (empty when none).
    std::string cookieHeader() const;

private:
    // The steps of a post, in order: the post refused before anything is sent, the exchange
    // over a new connection (a failure's text, or none once the answer is complete), the
    // answer's status.
    static HttpUrl checkedUrl(const std::string& urlText, const std::string& boundary);
    std::optional<QString> exchange(const HttpUrl& url, const std::string& request,
                                    HttpResponseReader& reader);
    static void checkAnswer(const HttpResponseReader& reader);

    void keepCookies(const std::vector<std::string>& setCookies);
    void closeConnection();

    TimeLimits limits_;
    std::unique_ptr<QTcpSocket> socket_;
    std::vector<std::pair<std::string, std::string>> cookies_;  // in the order first set
    bool posting_ = false;
};

}  // namespace sokuho
