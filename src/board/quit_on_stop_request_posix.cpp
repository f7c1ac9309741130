#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

#include "board/quit_on_stop_request.h"
#include "platform/error.h"

namespace sokuho::board {

namespace {

// A signal handler may only write: it writes a byte to a socket that the event loop watches.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &byte, 1);
}

constexpr int kSignals[] = {SIGTERM, SIGINT};

}  // namespace

struct QuitOnStopRequest::Watch {
    std::unique_ptr<QSocketNotifier> notifier;
};

QuitOnStopRequest::QuitOnStopRequest() : watch_(std::make_unique<Watch>()) {
    if (signalPipe[0] >= 0) throw Error(QStringLiteral("stop requests are already watched"));
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        throw Error(QStringLiteral("cannot watch for stop requests"));
    watch_->notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(watch_->notifier.get(), &QSocketNotifier::activated,
                     QCoreApplication::instance(), [] { QCoreApplication::quit(); });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : kSignals) sigaction(s, &action, nullptr);
}

QuitOnStopRequest::~QuitOnStopRequest() {
    // From here on a stop request ends the program at once, as it would before the watch.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int s : kSignals) sigaction(s, &action, nullptr);
    watch_->notifier.reset();
    for (int& end : signalPipe) {
        ::close(end);
        end = -1;
    }
}

}  // namespace sokuho::board
