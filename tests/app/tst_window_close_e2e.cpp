// Closing the window in the middle of a follow ends the program: the program is run as a process
// of its own (close_probe: the real window, the production navigator and waiter, its own event
// loop) against a loopback server on a port this test opened. The line in hand is delivered
// whole and remembered; nothing is sent after the process has ended.

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include "support/loopback_http_server.h"
#include "support/temp_wine_prefix.h"
#include "upload/follow_checkpoint.h"

using sokuho::test::LoopbackHttpServer;
using sokuho::test::TempWinePrefix;

namespace {

constexpr const char* kLogPath = "C:\\ZEFA Apli\\Alpine\\Weblog\\20261215\\race1.txt";

QByteArray line(const LoopbackHttpServer& server, int bib) {
    return server.baseUrl().toLatin1() + "zefa/pravelon.php?tcode=AL2026121501&zek=" +
           QByteArray::number(bib).rightJustified(3, '0') + "&status=START-1&run=1";
}

}  // namespace

class TestWindowCloseE2e : public QObject {
    Q_OBJECT
private slots:
    void closeDuringABacklogEndsTheProgram();
};

void TestWindowCloseE2e::closeDuringABacklogEndsTheProgram() {
    TempWinePrefix prefix;
    LoopbackHttpServer server;
    QVERIFY(server.start());
    QByteArray log;
    for (int bib = 1; bib <= 12; ++bib) log += line(server, bib) + "\r\n";
    const QString logFile = prefix.writeFile(kLogPath, log);

    QProcess program;
    sokuho::test::reachLoopbackDirectly();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);  // WINEPREFIX and XDG_STATE_HOME of this test included
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CLOSE_PROBE_PATH), {logFile, QStringLiteral("2")});
    QVERIFY(program.waitForStarted());

    // The server answers from this process's event loop, so it is run while waiting.
    QElapsedTimer sinceClose;
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            output += program.readAllStandardOutput();
            if (!sinceClose.isValid() && output.contains("closed")) sinceClose.start();
            return program.state() == QProcess::NotRunning;
        }(),
        30'000);
    output += program.readAllStandardOutput();
    qInfo("the process ended %lld ms after the close", sinceClose.elapsed());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(output.contains("closed 2\n"), output.constData());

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

QTEST_MAIN(TestWindowCloseE2e)
#include "tst_window_close_e2e.moc"
