#pragma once
// Fakes of the services: virtual time, scripted dialogs, recording transports.

#include <QDateTime>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/services.h"

namespace sokuho::test {

class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7)))
        : now_(std::move(start)) {}
    QDateTime now() const override {
        ++reads;
        return now_;
    }
    void set(const QDateTime& t) { now_ = t; }
    void advance(qint64 ms) { now_ = now_.addMSecs(ms); }
    mutable int reads = 0;

private:
    QDateTime now_;
};

// Waits advance the fake clock instead of sleeping; every wait and pump is recorded. A pump
// runs `onPump` (if set), which is where a test plays the operator acting between two lines.
class VirtualWaiter final : public Waiter {
public:
    explicit VirtualWaiter(FakeClock* clock = nullptr) : clock_(clock) {}
    void wait(int ms) override;
    void pumpEvents() override;

    std::vector<int> waits;  // in order; a pump is recorded as -1
    std::function<void()> onPump;
    bool processQtEvents = false;  // also let Qt handle waiting events at a pump
    qint64 elapsedMs = 0;

private:
    FakeClock* clock_;
};

// Dialogs whose answers a test queues in advance; every box shown is recorded.
class FakeDialogs final : public Dialogs {
public:
    void message(const QString& text) override { messages << text; }
    bool askYesNo(const QString& text, const QString& caption, bool yesIsDefault) override;
    std::optional<QString> openFile(const QString& initialFolder) override;
    void error(const QString& text) override { errors << text; }

    std::deque<bool> yesNoAnswers;    // empty queue answers No
    std::deque<QString> fileAnswers;  // a null QString, or an empty queue, cancels
    QStringList messages, errors, questions, captions, openFolders;
    QList<bool> yesDefaults;      // per question: whether Yes was its default button
    std::function<void()> onAsk;  // runs while a question is "shown"
};

// Records every URL; fails while `failNext` > 0 or when `failWhen` says so.
class FakeNavigator final : public Navigator {
public:
    void navigate(const std::string& url) override;
    std::vector<std::string> urls;  // every URL handed over, failed ones included
    std::vector<std::string> sent;  // only the ones that succeeded
    int failNext = 0;
    std::function<bool(const std::string&)> failWhen;
    std::function<void(const std::string&)> onNavigate;
};

class FakePoster final : public Poster {
public:
    struct Post {
        std::string url, boundary, body;
    };
    void post(const std::string& url, const std::string& boundary,
              const std::string& body) override;
    std::vector<Post> posts;
    int failNext = 0;
    std::function<void()> onPost;  // runs while the post waits on the server
};

// All fakes together, with Services pointing at them.
struct FakeServices {
    FakeClock clock;
    VirtualWaiter waiter{&clock};
    FakeNavigator navigator;
    FakePoster poster;
    FakeDialogs dialogs;
    CloseRequest closeRequest;
    Services services() {
        return Services{clock, waiter, navigator, poster, dialogs, closeRequest};
    }
};

}  // namespace sokuho::test
