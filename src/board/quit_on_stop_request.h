#pragma once
// A board asked by the system to stop ends its event loop and closes its store as on any other
// exit, so that every report it answered is in the store and the store is whole. The requests:
// SIGTERM (a service manager's stop) and SIGINT (Ctrl+C) on Linux; on Windows Ctrl+C and
// Ctrl+Break, the console window's close, the user's sign-out, the system's shutdown and a close
// asked of the program's (hidden) window, as taskkill without /F asks.
//
// Windows ends the process once it has told it of a close, a sign-out or a shutdown (when the
// handler returns, or some seconds later): there the request waits until this object is gone.
// So it is made after the QCoreApplication and before the store, and goes after the store.

#include <memory>

namespace sokuho::board {

class QuitOnStopRequest {
public:
    // Watches for stop requests from now on; one at a time. Throws sokuho::Error when it cannot.
    QuitOnStopRequest();
    // Stops watching and lets a waiting request go (the store being closed by now).
    ~QuitOnStopRequest();
    QuitOnStopRequest(const QuitOnStopRequest&) = delete;
    QuitOnStopRequest& operator=(const QuitOnStopRequest&) = delete;

private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};

}  // namespace sokuho::board
