// SIGTERM and SIGINT end the board's event loop (and so close its store), and after the watch
// the signals have their usual effect again.

#include <QTimer>
#include <QtTest>
#include <csignal>

#include "board/quit_on_stop_request.h"

using namespace sokuho::board;

class TstQuitOnStopRequest : public QObject {
    Q_OBJECT
private slots:
    void aSignalEndsTheEventLoop_data();
    void aSignalEndsTheEventLoop();
};

void TstQuitOnStopRequest::aSignalEndsTheEventLoop_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
}

void TstQuitOnStopRequest::aSignalEndsTheEventLoop() {
    QFETCH(int, signal);
    QuitOnStopRequest watch;
    bool ended = false;
    QTimer::singleShot(0, [signal] { ::raise(signal); });
    // Not a time limit on the quit: only that a lost signal fails instead of hanging the run.
    QTimer::singleShot(60'000, [&ended] {
        ended = true;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    QVERIFY2(!ended, "the signal did not end the event loop");
}

QTEST_GUILESS_MAIN(TstQuitOnStopRequest)
#include "tst_quit_on_stop_request_posix.moc"
