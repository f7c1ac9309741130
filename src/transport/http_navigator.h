#pragma once
// Report URLs leave as HTTP GETs through Qt's network access, as a browser would send them:
// redirects followed, the system proxy honoured. A report counts as delivered only when the
// server answered with a final 2xx within the time limit.

#include <memory>
#include <string>

#include "platform/services.h"

class QNetworkAccessManager;

namespace sokuho {

class HttpNavigator final : public Navigator {
public:
    static constexpr int kDefaultTimeLimitMs = 10'000;
    static constexpr int kMaxRedirects = 20;

    explicit HttpNavigator(int timeLimitMs = kDefaultTimeLimitMs);
    ~HttpNavigator() override;

    // Throws sokuho::Error naming what happened: "not a URL: ...", "connection refused",
    // "timed out after 10 s", "HTTP 500", ... Waits in a local event loop that keeps painting
    // and leaves user input queued; a report sent from inside that wait (a timer's) is simply
    // issued, as a browser issues a navigation while the previous page still loads.
    void navigate(const std::string& url) override;

private:
    int timeLimitMs_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace sokuho
