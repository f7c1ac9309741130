// Not a test: the program as main.cpp runs it (the real window, the production navigator,
// poster and waiter, the application's own event loop), for a test that must see the process
// end. It closes the window while a send is under way, as an operator would:
//
//   close_probe LOG CLOSE_AFTER [window-manager TIME_LIMIT_MS [report|message BASE_URL]]
//
// Without a send named, it chooses LOG, starts the follow, and closes once CLOSE_AFTER lines
// have been delivered, in the middle of a backlog. With "report" it sends the next starter's
// report from the status page, with "message" the first free text, both to BASE_URL, and closes
// while that request is under way. The close is a call, or with "window-manager" what the close
// box does, through the window system (TIME_LIMIT_MS then bounds every request). It prints
// "closed <cursor>" at the close, "asked <question>", "told <message>" and "error <text>" for
// every box, and "ended <cursor>" when the event loop has returned.
//
// It runs in the Wine prefix and state folder of the test that started it (the test reads the
// follower's memory there afterwards), so it makes the window itself instead of taking the
// window rig, which makes folders of its own; the operator's follow is the rig's.

#include <QAction>
#include <QApplication>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <optional>

#include "app/close_probe_window_system.h"
#include "app/main_window.h"
#include "controls/cute_button.h"
#include "controls/edit_field.h"
#include "controls/focus.h"
#include "controls/int_edit.h"
#include "controls/radio_group.h"
#include "support/window_rig.h"
#include "transport/http_navigator.h"
#include "transport/http_poster.h"

namespace {

void say(const char* what, const QString& text = QString()) {
    std::printf("%s%s%s\n", what, text.isEmpty() ? "" : " ", qPrintable(text));
    std::fflush(stdout);
}

// Every box is printed and answered at once (No to a question): a real one would be modal and
// swallow the close the test gives.
class PrintingDialogs final : public sokuho::Dialogs {
public:
    QString logPath;
    void message(const QString& text) override { say("told", text); }
    bool askYesNo(const QString& text, const QString&, bool) override {
        say("asked", text);
        return false;
    }
    std::optional<QString> openFile(const QString&) override { return logPath; }
    void error(const QString& text) override { say("error", text); }
};

// The production transports, telling whether a request is under way.
class WatchedNavigator final : public sokuho::Navigator {
public:
    explicit WatchedNavigator(int timeLimitMs) : inner_(timeLimitMs) {}
    void navigate(const std::string& url) override {
        ++started;
        inner_.navigate(url);
    }
    int started = 0;

private:
    sokuho::HttpNavigator inner_;
};

class WatchedPoster final : public sokuho::Poster {
public:
    void post(const std::string& url, const std::string& boundary,
              const std::string& body) override {
        ++started;
        inner.post(url, boundary, body);
    }
    sokuho::HttpPoster inner;
    int started = 0;
};

// The operator's send from a page: the base URL typed and left, then the report or the free
// text sent by its button.
void sendFromPage(MainWindow& window, const QString& what, const QString& baseUrl) {
    using sokuho::test::control;
    auto* base = control<EditField>(&window, "Edurl");
    sokuho::giveFocus(base);
    base->setText(baseUrl);
    if (what == QLatin1String("report")) {
        control<QAction>(&window, "N4")->trigger();
        QCoreApplication::processEvents();
        control<EditField>(&window, "Edit7")->setText(QStringLiteral("AL2026121501"));
        control<RadioGroup>(&window, "RGrun2")->setItemIndex(0);
        control<TintEdit>(&window, "intEdnext")->setText(QStringLiteral("7"));
        control<TCuteButton>(&window, "CtBstart")->click();
    } else {
        control<QAction>(&window, "N5")->trigger();
        QCoreApplication::processEvents();
        control<EditField>(&window, "Edm1")->setText(QStringLiteral("スタート遅延"));
        control<TCuteButton>(&window, "CtBm1")->click();
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // On Windows the follower's memory lies in Qt's generic data location, which the test's rig
    // puts in Qt's test mode; the probe must remember where the test then looks.
    QStandardPaths::setTestModeEnabled(true);
    if (argc < 3) return 2;
    const QString logPath = QString::fromLocal8Bit(argv[1]);
    const int closeAfter = QByteArray(argv[2]).toInt();
    const bool byWindowManager = argc > 3 && QByteArray(argv[3]) == "window-manager";
    const int timeLimitMs = argc > 4 ? QByteArray(argv[4]).toInt() : 5000;
    const QString pageSend = argc > 6 ? QString::fromLocal8Bit(argv[5]) : QString();
    const QString baseUrl = argc > 6 ? QString::fromLocal8Bit(argv[6]) : QString();

    sokuho::test::ServiceSet<sokuho::SystemClock, sokuho::EventLoopWaiter, WatchedNavigator,
                             WatchedPoster, PrintingDialogs>
        production(timeLimitMs);
    production.poster.inner.setTimeLimits({timeLimitMs, timeLimitMs});
    production.dialogs.logPath = logPath;

    sokuho::Services services = production.services();
    MainWindow window(services);
    window.show();
    QTimer::singleShot(0, &window, [&] {
        if (!pageSend.isEmpty()) return sendFromPage(window, pageSend, baseUrl);
        if (!sokuho::test::followChosenLog(window, logPath)) say("the follow did not start");
    });
    // Looked at often, so the close lands anywhere in a line's handling: in a pause, in the
    // request's wait or at the pump.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &window, [&] {
        const bool due = pageSend.isEmpty()
                             ? window.nextLine() >= closeAfter
                             : production.navigator.started + production.poster.started > 0;
        if (!due) return;
        watch.stop();
        std::printf("closed %d\n", window.nextLine());
        std::fflush(stdout);
        if (!byWindowManager) {
            window.close();
        } else if (!closeAsTheWindowManagerDoes(&window)) {
            say("no window manager's close here");
            QCoreApplication::exit(3);
        }
    });
    watch.start(5);

    const int code = app.exec();
    std::printf("ended %d\n", window.nextLine());
    std::fflush(stdout);
    return code;
}
