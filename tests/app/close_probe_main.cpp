// Not a test: the program as main.cpp runs it (the real window, the production navigator and
// waiter, the application's own event loop), for a test that must see the process end. It
// chooses the log given as its first argument, starts the follow, and closes the window once
// the number of lines given as its second argument has been delivered, as an operator would in
// the middle of a backlog: by a call, or with a third argument "window-manager" as the close box
// does it, through the window system (then the fourth argument is the navigator's time limit in
// ms). It prints "closed <cursor>" at the close, "asked <question>" for every question, and
// "ended <cursor>" when the event loop has returned.
//
// It runs in the Wine prefix and state folder of the test that started it (the test reads the
// follower's memory there afterwards), so it makes the window itself instead of taking the
// window rig, which makes folders of its own; the operator's follow is the rig's.

#include <QApplication>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "app/close_probe_window_system.h"
#include "app/main_window.h"
#include "support/fakes.h"
#include "support/window_rig.h"
#include "transport/http_navigator.h"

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

    sokuho::test::ServiceSet<sokuho::SystemClock, sokuho::EventLoopWaiter, sokuho::HttpNavigator,
                             sokuho::test::FakePoster, sokuho::test::FakeDialogs>
        production(timeLimitMs);
    production.dialogs.fileAnswers = {logPath};
    production.dialogs.onAsk = [&] {
        std::printf("asked %s\n", qPrintable(production.dialogs.questions.last()));
        std::fflush(stdout);
    };

    sokuho::Services services = production.services();
    MainWindow window(services);
    window.show();
    QTimer::singleShot(0, &window, [&] {
        if (!sokuho::test::followChosenLog(window, logPath)) {
            std::printf("the follow did not start\n");
            std::fflush(stdout);
        }
    });
    // Looked at often, so the close lands anywhere in a line's handling: in a pause, in the
    // request's wait or at the pump.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &window, [&] {
        if (window.nextLine() < closeAfter) return;
        watch.stop();
        std::printf("closed %d\n", window.nextLine());
        std::fflush(stdout);
        if (!byWindowManager) {
            window.close();
        } else if (!closeAsTheWindowManagerDoes(&window)) {
            std::printf("no window manager's close here\n");
            std::fflush(stdout);
            QCoreApplication::exit(3);
        }
    });
    watch.start(5);

    const int code = app.exec();
    std::printf("ended %d\n", window.nextLine());
    std::fflush(stdout);
    return code;
}
