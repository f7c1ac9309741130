#pragma once
// The window rig (support/window_rig.h) on the services the window benchmarks run on: the
// production clock, waiter, navigator and poster, a report server of our own on 127.0.0.1 to
// send to, and a web log from the shared generator (support/weblog_lines.h).
//
// The waiter and the navigator can be put aside for a while: a follower that has to send a
// large log first catches up with pauses of zero and a navigator that answers at once, then
// both are switched back to production before anything is measured.

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>

#include "bench/bench_support.h"
#include "platform/services.h"
#include "support/loopback_http_server.h"
#include "support/weblog_lines.h"
#include "support/window_rig.h"
#include "transport/http_navigator.h"
#include "transport/http_poster.h"

namespace sokuho::bench {

// Production waits, or none while catching up; the event pump is always the real one.
class SwitchableWaiter final : public Waiter {
public:
    void wait(int ms) override {
        if (!instant) production_.wait(ms);
    }
    void pumpEvents() override { production_.pumpEvents(); }
    bool instant = false;

private:
    EventLoopWaiter production_;
};

// The production navigator, or one that answers at once and sends nothing while catching up.
class SwitchableNavigator final : public Navigator {
public:
    void navigate(const std::string& url) override {
        if (instant) return;
        production_.navigate(url);
    }
    bool instant = false;

private:
    HttpNavigator production_;
};

// The only dialog a run meets is the file choice; anything else is printed, so a run that went
// wrong says so.
class BenchDialogs final : public Dialogs {
public:
    void message(const QString& text) override { complain("message", text); }
    bool askYesNo(const QString& text, const QString&, bool) override {
        complain("question", text);
        return false;
    }
    std::optional<QString> openFile(const QString&) override {
        if (fileAnswers.empty()) return std::nullopt;
        const QString answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
    void error(const QString& text) override { complain("error", text); }

    std::deque<QString> fileAnswers;
    int unexpected = 0;

private:
    void complain(const char* kind, const QString& text) {
        ++unexpected;
        std::fprintf(stderr, "unexpected %s: %s\n", kind, qPrintable(text));
    }
};

struct BenchServices : test::ServiceSet<SystemClock, SwitchableWaiter, SwitchableNavigator,
                                        HttpPoster, BenchDialogs> {
    // The report server is ours on 127.0.0.1: reached directly, never through a proxy.
    BenchServices() { test::reachLoopbackDirectly(); }

    void setProduction(bool production) {
        waiter.instant = !production;
        navigator.instant = !production;
    }
};

using WindowRig = test::WindowRig<BenchServices>;

// What every window benchmark starts with: the application (offscreen unless a platform is
// set), a report server of our own on 127.0.0.1, and the window rig.
struct WindowBench {
    WindowBench(int& argc, char** argv) : app(offscreenUnlessSet(argc), argv) {}

    // False, said on stderr, when no loopback port could be had.
    bool serverStarted() {
        if (server.start()) return true;
        std::fprintf(stderr, "no loopback port\n");
        return false;
    }
    // Host and port for the report URLs of a web log.
    QByteArray serverHost() const { return "127.0.0.1:" + QByteArray::number(server.port()); }

    QApplication app;
    test::LoopbackHttpServer server;
    WindowRig rig;

private:
    static int& offscreenUnlessSet(int& argc) {
        useOffscreenUnlessSet();
        return argc;
    }
};

}  // namespace sokuho::bench
