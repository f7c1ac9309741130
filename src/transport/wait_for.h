#pragma once
// The one way the transport waits for the network: a local event loop that leaves user input
// queued for the next pump, as the operator's program always did while a send was under way,
// and keeps painting; with precise time limits that run inside the wait.

#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace sokuho {

class LocalWait {
public:
    LocalWait() = default;
    LocalWait(const LocalWait&) = delete;
    LocalWait& operator=(const LocalWait&) = delete;

    // `onTimeout` runs inside the wait once `ms` have passed from now, unless the wait has
    // ended or the returned timer was stopped first.
    QTimer* addLimit(int ms, std::function<void()> onTimeout);

    // Ends the wait: run() returns, now or, when it has not been entered yet, at once.
    void finish();
    bool finished() const { return finished_; }

    void run();

    // Connections made with this as their context end with the wait.
    QObject* context() { return &loop_; }

private:
    QEventLoop loop_;
    std::vector<std::unique_ptr<QTimer>> limits_;
    bool finished_ = false;
};

}  // namespace sokuho
