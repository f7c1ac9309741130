#pragma once
// Report URLs leave as HTTP GETs, as a browser would send them: redirects followed, the system
// proxy honoured. Each request goes on the wire exactly once (a library that re-sends a GET
// when the answer is garbage or the connection drops would deliver a line twice), and a report
// counts as delivered as soon as a final 2xx status line arrives within the time limit: the
// page is nobody's to read, so its body is never waited for. An https server's certificate is
// checked (see TlsTrust).

#include <functional>
#include <string>

#include "platform/services.h"
#include "transport/tls_trust.h"

namespace sokuho {

class HttpNavigator final : public Navigator {
public:
    static constexpr int kDefaultTimeLimitMs = 10'000;
    static constexpr int kMaxRedirects = 20;

    explicit HttpNavigator(int timeLimitMs = kDefaultTimeLimitMs);
    ~HttpNavigator() override;

    // Throws SendFailure naming what happened: "not a URL: ...", "connection refused by ...",
    // "timed out after 10 s: ...", "HTTP 404 Not Found" (permanent), ... The time limit covers
    // the whole navigation, redirects included. Waits in a local event loop that keeps painting
    // and leaves user input queued; a report sent from inside that wait (a timer's) is simply
    // issued, as a browser issues a navigation while the previous page still loads.
    void navigate(const std::string& url) override;

    void setRedirectObserver(RedirectObserver observer) override {
        redirectObserver_ = std::move(observer);
    }
    void setTrustedCertificateFile(const QString& localPath) override {
        trust_.setCertificateFile(localPath);
    }

private:
    int timeLimitMs_;
    RedirectObserver redirectObserver_;
    TlsTrust trust_;
};

}  // namespace sokuho
