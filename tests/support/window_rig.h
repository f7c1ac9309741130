#pragma once
// What the window benchmarks share: the real main window on production services, a web log in
// the shape the timing application writes (support/weblog_lines.h), a report server of our own on
// 127.0.0.1, and the process's CPU time and peak memory.
//
// The window runs on the production clock, waiter and navigator. Two of them can be put aside
// for a while: a follower that has to send a large log first catches up with pauses of zero
// and a navigator that answers at once, then both are switched back to production before
// anything is measured.

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/tfwebmain.h"
#include "bench/bench_support.h"
#include "platform/services.h"
#include "support/loopback_http_server.h"
#include "support/temp_wine_prefix.h"
#include "support/weblog_lines.h"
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
    std::optional<QString> openFile(const QString&) override { return chosenFile; }
    void error(const QString& text) override { complain("error", text); }

    QString chosenFile;
    int unexpected = 0;

private:
    void complain(const char* kind, const QString& text) {
        ++unexpected;
        std::fprintf(stderr, "unexpected %s: %s\n", kind, qPrintable(text));
    }
};

// The main window on production services (clock, waiter, navigator, poster), in a Wine prefix
// of its own so that no real settings file is read or written.
struct WindowRig {
    test::TempWinePrefix prefix;
    SystemClock clock;
    SwitchableWaiter waiter;
    SwitchableNavigator navigator;
    HttpPoster poster;
    BenchDialogs dialogs;
    Services services{clock, waiter, navigator, poster, dialogs};
    std::unique_ptr<TFwebmain> window;

    static constexpr const char* kLogPath = "C:\\ZEFA Apli\\Alpine\\Weblog\\race.txt";

    bool show() {
        window = std::make_unique<TFwebmain>(services);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    QString writeLog(const QByteArray& content) { return prefix.writeFile(kLogPath, content); }
    void appendLog(const QByteArray& more) {
        QFile f(prefix.local(kLogPath));
        if (f.open(QIODevice::Append)) f.write(more);
    }

    // The operator's way: a double click on the file field, the file chosen, the start button.
    bool follow(const QString& localPath) {
        dialogs.chosenFile = localPath;
        auto* field = window->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        auto* start = window->findChild<QWidget*>(QStringLiteral("CuteButton1"));
        if (!field || !start) return false;
        QTest::mouseDClick(field, Qt::LeftButton);
        if (field->text() != localPath) return false;
        QTest::mouseClick(start, Qt::LeftButton);
        return window->timer1()->isActive();
    }

    void setProduction(bool production) {
        waiter.instant = !production;
        navigator.instant = !production;
    }
};

}  // namespace sokuho::bench
