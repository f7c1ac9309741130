// Closing the window in the middle of a follow, or of a send from a page, ends the program: the
// program is run as a process of its own (close_probe: the real window, the production navigator,
// poster and waiter, its own event loop) against a loopback server on a port this test opened.
// The line in hand is delivered whole and remembered, or, when its send fails, left for the next
// start without a question; a report or a text message that fails at the close ends without its
// box; nothing is sent after the process has ended.

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "support/loopback_http_server.h"
#include "support/temp_wine_prefix.h"
#include "upload/follow_checkpoint.h"

using sokuho::test::LoopbackHttpServer;
using sokuho::test::TempWinePrefix;

namespace {

constexpr const char* kLogPath = "C:\\ZEFA Apli\\Alpine\\Weblog\\20261215\\race1.txt";

QByteArray line(const LoopbackHttpServer& server, int bib, const char* script = "pravelon.php") {
    return server.baseUrl().toLatin1() + "zefa/" + script +
           "?tcode=AL2026121501&zek=" + QByteArray::number(bib).rightJustified(3, '0') +
           "&status=START-1&run=1";
}

// The probe's run to its end, with the server answering from this process's event loop; what
// the probe printed.
QByteArray runProbe(QProcess& program, const QString& command, const QStringList& arguments,
                    const QString& platform) {
    sokuho::test::reachLoopbackDirectly();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    program.setProcessEnvironment(env);  // WINEPREFIX and XDG_STATE_HOME of this test included
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // As text: a Windows program ends its lines with CR LF.
    program.start(command, arguments, QIODevice::ReadWrite | QIODevice::Text);
    if (!program.waitForStarted()) return "not started";

    QElapsedTimer sinceClose;
    QByteArray output;
    const bool ended = QTest::qWaitFor(
        [&] {
            output += program.readAllStandardOutput();
            if (!sinceClose.isValid() && output.contains("closed")) sinceClose.start();
            return program.state() == QProcess::NotRunning;
        },
        60'000);
    output += program.readAllStandardOutput();
    if (!ended) {
        program.kill();
        program.waitForFinished();
        return output + "\n(still running after a minute)";
    }
    qInfo("the process ended %lld ms after the close", sinceClose.elapsed());
    return output;
}

}  // namespace

class TestWindowCloseE2e : public QObject {
    Q_OBJECT
private slots:
    void closeDuringABacklogEndsTheProgram();
    void closeBoxDuringAFailingSendEndsTheProgram_data();
    void closeBoxDuringAFailingSendEndsTheProgram();
};

void TestWindowCloseE2e::closeDuringABacklogEndsTheProgram() {
    TempWinePrefix prefix;
    LoopbackHttpServer server;
    QVERIFY(server.start());
    QByteArray log;
    for (int bib = 1; bib <= 12; ++bib) log += line(server, bib) + "\r\n";
    const QString logFile = prefix.writeFile(kLogPath, log);

    QProcess program;
    const QByteArray output = runProbe(program, QStringLiteral(CLOSE_PROBE_PATH),
                                       {logFile, QStringLiteral("2")}, QStringLiteral("offscreen"));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(output.contains("closed 2\n"), output.constData());
    QVERIFY2(!output.contains("asked"), output.constData());

    // The line in hand at the close was finished: three lines, each once, in order, and all
    // three remembered for a restart.
    const QList<QByteArray> targets = server.receivedTargets();
    QCOMPARE(targets.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QByteArray expected = line(server, i + 1).mid(server.baseUrl().size() - 1);
        QVERIFY2(QByteArray::fromPercentEncoding(targets[i]).startsWith(expected),
                 targets[i].constData());
    }
    QVERIFY2(output.contains("ended 3\n"), output.constData());
    const std::optional<sokuho::FollowCheckpoint> checkpoint = sokuho::loadCheckpoint(logFile);
    QVERIFY(checkpoint);
    QCOMPARE(checkpoint->fingerprints.size(), size_t(3));

    // Whatever is written now, nobody sends it.
    QFile file(logFile);
    QVERIFY(file.open(QIODevice::Append));
    file.write(line(server, 13) + "\r\n" + line(server, 14) + "\r\n");
    file.close();
    QCoreApplication::processEvents();
    QCOMPARE(server.receivedTargets().size(), 3);
}

void TestWindowCloseE2e::closeBoxDuringAFailingSendEndsTheProgram_data() {
    QTest::addColumn<QString>("send");  // what the probe sends from a page; empty: the follow
    QTest::addColumn<int>("requests");  // what the server receives, the stalled one included

    // The third line waits on the server: two were delivered before it.
    QTest::newRow("follower line") << QString() << 3;
    QTest::newRow("manual report") << QStringLiteral("report") << 1;
    QTest::newRow("text message") << QStringLiteral("message") << 1;
}

void TestWindowCloseE2e::closeBoxDuringAFailingSendEndsTheProgram() {
    // The operator clicks the close box while a send waits on a server that never answers. The
    // window manager's close is input to the program, which a send's wait leaves queued; it must
    // still end the program once the send has failed, without the retry question or the
    // failure's box, which as modal boxes would swallow the close and keep the program running.
    // Run on a virtual X display, where the probe sends itself the window manager's message.
    QFETCH(QString, send);
    QFETCH(int, requests);
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty()) QSKIP("xvfb-run is not installed");
    TempWinePrefix prefix;
    QTemporaryDir workingFolder;  // where a text message's file is written
    QVERIFY(workingFolder.isValid());
    LoopbackHttpServer server;
    QVERIFY(server.start());
    if (send.isEmpty())
        server.setAnswerFor("/zefa/stall.php",
                            LoopbackHttpServer::Answer::of(LoopbackHttpServer::Mode::Stall));
    else
        server.setMode(LoopbackHttpServer::Mode::Stall);
    QByteArray log;
    for (int bib = 1; bib <= 6; ++bib)
        log += line(server, bib, bib == 3 ? "stall.php" : "pravelon.php") + "\r\n";
    const QString logFile = prefix.writeFile(kLogPath, log);

    QStringList arguments{QStringLiteral("-a"),
                          QStringLiteral("-s"),
                          QStringLiteral("-screen 0 800x600x24"),
                          QStringLiteral(CLOSE_PROBE_PATH),
                          logFile,
                          QStringLiteral("2"),
                          QStringLiteral("window-manager"),
                          QStringLiteral("1500")};
    if (!send.isEmpty()) arguments << send << server.baseUrl() + QStringLiteral("zefa/");
    QProcess program;
    program.setWorkingDirectory(workingFolder.path());
    const QByteArray output = runProbe(program, xvfbRun, arguments, QStringLiteral("xcb"));
    if (output.contains("no window manager's close here"))
        QSKIP("this build cannot send a window manager's close");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("closed "), output.constData());
    for (const char* box : {"asked", "told", "error"})
        QVERIFY2(!output.contains(box), output.constData());
    QVERIFY2(output.contains("ended "), output.constData());
    QCOMPARE(server.requests().size(), requests);
    if (!send.isEmpty()) return;

    // The third line went out once and was not answered: left undelivered, so a restart's
    // resume question goes on there.
    QVERIFY2(output.contains("closed 2\n") && output.contains("ended 2\n"), output.constData());
    const std::optional<sokuho::FollowCheckpoint> checkpoint = sokuho::loadCheckpoint(logFile);
    QVERIFY(checkpoint);
    QCOMPARE(checkpoint->fingerprints.size(), size_t(2));
}

QTEST_MAIN(TestWindowCloseE2e)
#include "tst_window_close_e2e.moc"
