#pragma once
// The services the window and the core logic use for time, pacing, network and dialogs.
// Production implementations are the defaults; tests pass fakes, so no test sleeps or clicks a
// real modal box.

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <string>

namespace sokuho {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;  // local date and time
};

// Blocking pauses of the one UI thread. A wait never handles user input (that waits for the
// next pump) but may keep the window painted; pumpEvents handles everything that is waiting.
class Waiter {
public:
    virtual ~Waiter() = default;
    virtual void wait(int ms) = 0;
    virtual void pumpEvents() = 0;
};

// Sends a report URL (CP932 bytes) as an HTTP GET. Returns once the server answered 2xx;
// throws sokuho::Error with a readable reason otherwise (refused, timed out, "HTTP 500", ...).
class Navigator {
public:
    // A redirect about to be followed: the status that sent it and the URL it leads to.
    using RedirectObserver = std::function<void(int status, const std::string& url)>;

    virtual ~Navigator() = default;
    virtual void navigate(const std::string& url) = 0;
    // Told of every redirect a navigation follows, each a request of its own.
    virtual void setRedirectObserver(RedirectObserver) {}
    // A PEM file (local path) whose certificates an https server's certificate may also chain
    // to, beside the system's store; empty for the store alone.
    virtual void setTrustedCertificateFile(const QString& /*localPath*/) {}
};

// Posts a multipart body to a URL (CP932 bytes) as HTTP/1.0. Returns on a 2xx answer without a
// "Location" header; throws sokuho::Error otherwise.
class Poster {
public:
    virtual ~Poster() = default;
    virtual void post(const std::string& url, const std::string& boundary,
                      const std::string& body) = 0;
    // As Navigator's.
    virtual void setTrustedCertificateFile(const QString& /*localPath*/) {}
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Plain message box: application title as caption, no icon, one OK button.
    virtual void message(const QString& text) = 0;
    // Yes/No question with the given caption, no icon. True for Yes. Yes is the default button
    // unless `yesIsDefault` is false (a question whose careless Return must not pass a line).
    virtual bool askYesNo(const QString& text, const QString& caption,
                          bool yesIsDefault = true) = 0;
    // Open-file dialog starting in a local folder; the chosen local path, or nothing on cancel.
    virtual std::optional<QString> openFile(const QString& initialFolder) = 0;
    // The general error box: the text as given, application title as caption, error icon.
    virtual void error(const QString& text) = 0;
};

// Whether the operator has asked the program to end. The window raises it as soon as a close is
// given, also one it carries out only after the send in hand, and lowers it when it turns the
// close down. A send that fails meanwhile then ends without a word (see send_failed_message.h).
class CloseRequest {
public:
    bool asked() const { return asked_; }
    void raise() { asked_ = true; }
    void lower() { asked_ = false; }

private:
    bool asked_ = false;
};

struct Services {
    Clock& clock;
    Waiter& waiter;
    Navigator& navigator;
    Poster& poster;
    Dialogs& dialogs;
    CloseRequest& closeRequest;
};

// Every service but the close request: what a window is handed, as it keeps a close request of
// its own (one left raised by an earlier window on the same services must not silence its sends).
struct WindowServices {
    WindowServices(Clock& clock, Waiter& waiter, Navigator& navigator, Poster& poster,
                   Dialogs& dialogs)
        : clock(clock), waiter(waiter), navigator(navigator), poster(poster), dialogs(dialogs) {}
    // Not explicit: a full set serves as well.
    WindowServices(const Services& s)
        : WindowServices(s.clock, s.waiter, s.navigator, s.poster, s.dialogs) {}

    Clock& clock;
    Waiter& waiter;
    Navigator& navigator;
    Poster& poster;
    Dialogs& dialogs;
};

// Production clock and waiter.
class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class EventLoopWaiter final : public Waiter {
public:
    void wait(int ms) override;
    void pumpEvents() override;
};

}  // namespace sokuho
