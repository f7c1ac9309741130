// The log follower from end to end: the real main window, the production navigator and a
// loopback HTTP server on a port this test opened. A web log as the timing application writes
// it grows while the window follows it, between ticks and inside them; the server must see
// every line that has a successor once, in order, with the send stamp. Pauses are waited for
// real but scaled down, so the run stays short.

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <iterator>

#include "app/main_window.h"
#include "controls/cute_button.h"
#include "controls/edit_field.h"
#include "controls/memo_field.h"
#include "platform/cp932_text.h"
#include "support/fakes.h"
#include "support/loopback_http_server.h"
#include "support/scaled_waiter.h"
#include "support/window_rig.h"
#include "transport/http_navigator.h"

using sokuho::test::LoopbackHttpServer;

namespace {

// A race's web log as the timing application writes it (CP932, CR LF): next starter, start and
// finish of each bib, a did-not-finish, then the second run. Its server is rewritten to the
// loopback one.
constexpr const char* kSampleHost = "127.0.0.1:8080";
const char* const kSample[] = {
    "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=001&status=NEXTSTN&run=1",
    "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=001&status=START-1&run=1",
    "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=001&st1= 1:21.77&st2=&ttime= "
    "1:21.77&fl=F&timeod=00:01:21.77&altime=10:00:00.0000&run=1&status=FINISH1",
    "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=002&status=NEXTSTN&run=1",
    "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=002&status=START-1&run=1",
    "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=002&st1= 1:24.16&st2=&ttime= "
    "1:24.16&fl=F&timeod=00:01:24.16&altime=10:01:00.0000&run=1&status=FINISH1",
    "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=003&status=NEXTSTN&run=1",
    "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=003&status=START-1&run=1",
    "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=003&st1= 1:02.62&st2=&ttime= "
    "1:02.62&fl=F&timeod=00:01:02.62&altime=10:02:00.0000&run=1&status=FINISH1",
    "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=004&status=NEXTSTN&run=1",
    "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=004&status=START-1&run=1",
    "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=004&status=DNFIN-1&run=1",
    "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=005&status=NEXTSTN&run=1",
    "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=005&status=START-1&run=1",
    "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=005&st1= 1:10.37&st2=&ttime= "
    "1:10.37&fl=F&timeod=00:01:10.37&altime=10:04:00.0000&run=1&status=FINISH1",
    "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=001&status=NEXTSTN&run=2",
    "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=001&status=START-2&run=2",
    "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=001&st2= 1:04.13&ttime= "
    "1:04.13&fl2=F&timeod=00:01:04.13&altime2=11:00:00.0000&run=2&status=FINISH2",
    "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=002&status=NEXTSTN&run=2",
    "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=002&status=START-2&run=2",
    "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=002&st2= 1:06.20&ttime= "
    "1:06.20&fl2=F&timeod=00:01:06.20&altime2=11:01:00.0000&run=2&status=FINISH2",
    "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=003&status=NEXTSTN&run=2",
    "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=003&status=START-2&run=2",
    "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=003&status=DNFIN-2&run=2",
};

const QString kRetryQuestion = QStringLiteral("送信に失敗しました、リトライしますか？");

// The production navigator (with the time limit a test gives), the system clock and the scaled
// waiter; only the dialogs are scripted.
using LoopbackServices =
    sokuho::test::ServiceSet<sokuho::SystemClock, sokuho::test::ScaledWaiter, sokuho::HttpNavigator,
                             sokuho::test::FakePoster, sokuho::test::FakeDialogs>;

// The real window on those services, sending to a loopback server of the test's own.
struct Rig : sokuho::test::WindowRig<LoopbackServices> {
    explicit Rig(int timeLimitMs) : WindowRig(timeLimitMs) {}

    LoopbackHttpServer server;

    // The program started, or started again after a close: a new window on the same folders
    // and server.
    bool start() { return (server.port() != 0 || server.start()) && WindowRig::start(); }

    // The sample's lines, addressed to the loopback server (CP932 bytes).
    QList<QByteArray> lines() const {
        const QByteArray host =
            QStringLiteral("%1:%2").arg(server.host()).arg(server.port()).toLatin1();
        QList<QByteArray> out;
        for (const char* line : kSample) out << QByteArray(line).replace(kSampleHost, host);
        return out;
    }
    // The request target the server must see for a log line: the line without its scheme and
    // authority.
    QByteArray targetOf(const QByteArray& line) const {
        const QByteArray authority =
            "http://" + server.host().toLatin1() + ':' + QByteArray::number(server.port());
        return line.startsWith(authority) ? line.mid(authority.size()) : QByteArray();
    }

    QStringList sendLog() const {
        return window->findChild<MemoField*>(QStringLiteral("Memo1"))
            ->toPlainText()
            .split(QLatin1Char('\n'))
            .mid(1);
    }
};

// Checks that the server received, for each line, its target with "&send=" and a stamp, in
// order, each once; and that the send log echoes exactly what went out.
void checkDelivered(const Rig& rig, const QList<LoopbackHttpServer::Request>& delivered,
                    const QList<QByteArray>& lines) {
    static const QRegularExpression stamp(QStringLiteral("^&send=\\d{1,2}:\\d\\d:\\d\\d$"));
    QCOMPARE(delivered.size(), lines.size());
    const QStringList echoed = rig.sendLog();
    QCOMPARE(echoed.size(), lines.size());
    const QString authority =
        QStringLiteral("http://%1:%2").arg(rig.server.host()).arg(rig.server.port());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const LoopbackHttpServer::Request& request = delivered[i];
        QCOMPARE(request.method, QByteArray("GET"));
        const QByteArray target = QByteArray::fromPercentEncoding(request.target);
        const QByteArray expected = rig.targetOf(lines[i]);
        QVERIFY2(target.startsWith(expected), target.constData());
        QVERIFY2(stamp.match(QString::fromLatin1(target.mid(expected.size()))).hasMatch(),
                 target.constData());
        QCOMPARE(echoed[i], authority + sokuho::text::toUnicode(target.toStdString()));
    }
}

}  // namespace

class TestWindowFollowE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void growingLogReachesTheServer();
    void failedDeliveryIsRetried_data();
    void failedDeliveryIsRetried();
    void resumeAfterRestart();
    void megabyteLine();
};

void TestWindowFollowE2e::initTestCase() {
    sokuho::test::reachLoopbackDirectly();
}

void TestWindowFollowE2e::growingLogReachesTheServer() {
    Rig rig(5000);
    QVERIFY(rig.start());
    QList<QByteArray> lines = rig.lines();
    // A line of the operator's own language, whose CP932 bytes must cross the wire escaped.
    lines.insert(12, rig.lines().at(12) + sokuho::text::cp932("&memo=大回転").c_str());

    QByteArray whole;
    for (const QByteArray& line : lines) whole += line + "\r\n";
    // The writer's pieces: a few whole lines first, then cuts anywhere, inside a line, inside
    // a double-byte character and between the CR and LF of a break.
    const qsizetype steps[] = {97, 1, 250, 13, 180, 61};
    QList<qsizetype> cuts;
    for (qsizetype at = whole.indexOf("\r\n", 400) + 2, step = 0; at < whole.size();
         at += steps[step++ % std::size(steps)])
        cuts << at;
    cuts << whole.indexOf("\r\n", whole.size() / 2) + 1
         << whole.indexOf(QByteArray::fromStdString(sokuho::text::cp932("大回転"))) + 1;
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    QList<QByteArray> pieces;
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        pieces << whole.mid(from, cut - from);
        from = cut;
    }
    pieces << whole.mid(from);

    QVERIFY(rig.follow(rig.writeLog(pieces.takeFirst())));
    // The file also grows while a tick runs: every few lines a piece is written between two.
    rig.waiter.onPump = [&] {
        if (rig.waiter.pumps % 3 == 0 && !pieces.isEmpty())
            QVERIFY(rig.appendLog(pieces.takeFirst()));
    };
    // The last line waits for a successor that never comes.
    const int toSend = int(lines.size()) - 1;
    for (int tick = 0; tick < 1000 && !(pieces.isEmpty() && rig.window->nextLine() == toSend);
         ++tick) {
        if (!pieces.isEmpty()) QVERIFY(rig.appendLog(pieces.takeFirst()));
        QVERIFY(rig.elapse());
    }
    QCOMPARE(rig.window->nextLine(), toSend);
    QVERIFY(rig.elapse());  // one more look: nothing is left to go
    QCOMPARE(rig.window->nextLine(), toSend);

    QVERIFY(rig.dialogs.questions.isEmpty());
    QVERIFY(rig.dialogs.errors.isEmpty());
    checkDelivered(rig, rig.server.requests(), lines.mid(0, toSend));
    // The status script of the log is learned from its first line.
    QCOMPARE(QString::fromStdString(rig.window->logBaseUrl()),
             rig.server.baseUrl() + QStringLiteral("zefa/pravelon.php?"));
}

void TestWindowFollowE2e::failedDeliveryIsRetried_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("status");
    QTest::newRow("server error") << int(LoopbackHttpServer::Mode::Status) << 500;
    QTest::newRow("no answer in time") << int(LoopbackHttpServer::Mode::Stall) << 0;
}

void TestWindowFollowE2e::failedDeliveryIsRetried() {
    QFETCH(int, mode);
    QFETCH(int, status);
    Rig rig(1000);
    QVERIFY(rig.start());
    const QList<QByteArray> lines = rig.lines().mid(0, 7);
    QByteArray file;
    for (const QByteArray& line : lines) file += line + "\r\n";

    // After the second line went out the server falls over; when the operator is asked it is
    // back, and the operator answers Yes.
    qsizetype failedIndex = -1;
    rig.waiter.onPump = [&] {
        if (rig.waiter.pumps != 2) return;
        failedIndex = rig.server.requests().size();
        rig.server.setAnswer(
            LoopbackHttpServer::Answer::of(LoopbackHttpServer::Mode(mode), status));
    };
    rig.dialogs.onAsk = [&] { rig.server.setMode(LoopbackHttpServer::Mode::Ok); };
    rig.dialogs.yesNoAnswers = {true};

    QVERIFY(rig.follow(rig.writeLog(file)));
    QVERIFY(rig.elapse());
    QCOMPARE(rig.dialogs.questions, QStringList{kRetryQuestion});
    QCOMPARE(rig.window->nextLine(), 2);  // held on the line that failed
    QVERIFY(rig.window->followTimer()->isActive());
    QVERIFY(rig.elapse());
    QCOMPARE(rig.window->nextLine(), 6);

    // The failed request reached the server but counts for nothing; the line went again.
    QList<LoopbackHttpServer::Request> delivered = rig.server.requests();
    QVERIFY(failedIndex >= 0 && failedIndex < delivered.size());
    QCOMPARE(QByteArray::fromPercentEncoding(delivered[failedIndex].target)
                 .startsWith(rig.targetOf(lines[2])),
             true);
    delivered.removeAt(failedIndex);
    checkDelivered(rig, delivered, lines.mid(0, 6));
    QVERIFY(rig.dialogs.errors.isEmpty());
}

void TestWindowFollowE2e::resumeAfterRestart() {
    Rig rig(5000);
    QVERIFY(rig.start());
    const QList<QByteArray> lines = rig.lines().mid(0, 10);
    QByteArray file;
    for (const QByteArray& line : lines.mid(0, 7)) file += line + "\r\n";
    QVERIFY(rig.follow(rig.writeLog(file)));
    QVERIFY(rig.elapse());
    QCOMPARE(rig.window->nextLine(), 6);
    QVERIFY(rig.window->close());
    rig.window.reset();

    // Started again; the race went on meanwhile. The same file, and Yes to going on.
    for (const QByteArray& line : lines.mid(7)) QVERIFY(rig.appendLog(line + "\r\n"));
    QVERIFY(rig.start());
    rig.dialogs.yesNoAnswers = {true};
    QVERIFY(rig.follow(rig.logFile()));
    QCOMPARE(rig.dialogs.questions,
             QStringList{QStringLiteral("前回は 6 行まで送信済みです。続きから送信しますか？")});
    QCOMPARE(rig.window->findChild<EditField*>(QStringLiteral("Edit2"))->text(),
             QStringLiteral("6"));
    QVERIFY(rig.elapse());
    QCOMPARE(rig.window->nextLine(), 9);

    // Every line reached the server once, the first six before the restart.
    const QList<LoopbackHttpServer::Request> delivered = rig.server.requests();
    QCOMPARE(delivered.size(), 9);
    for (int i = 0; i < 9; ++i)
        QVERIFY2(
            QByteArray::fromPercentEncoding(delivered[i].target).startsWith(rig.targetOf(lines[i])),
            delivered[i].target.constData());
    QVERIFY(rig.dialogs.errors.isEmpty());
}

void TestWindowFollowE2e::megabyteLine() {
    Rig rig(10000);
    QVERIFY(rig.start());
    const QList<QByteArray> lines = rig.lines();
    const QByteArray huge = lines[1] + "&pad=" + QByteArray(1 << 20, 'x');
    QVERIFY(rig.follow(rig.writeLog(lines[0] + "\r\n" + huge + "\r\n" + lines[2] + "\r\n")));
    QVERIFY(rig.elapse());
    QCOMPARE(rig.window->nextLine(), 2);

    // The server received the whole line, once.
    const QList<LoopbackHttpServer::Request> delivered = rig.server.requests();
    QCOMPARE(delivered.size(), 2);
    QVERIFY(delivered[1].target.startsWith(rig.targetOf(huge) + "&send="));

    // The panes hold the first 2,000 characters of it and "…".
    const QString ellipsis = QStringLiteral("…");
    const QString shown = QString::fromLatin1(huge.left(2000)) + ellipsis;
    QCOMPARE(rig.sendLog().at(1), shown);
    rig.showRawLog();
    const QString raw = rig.window->findChild<MemoField*>(QStringLiteral("Memlog"))->toPlainText();
    QVERIFY(raw.contains(shown));
    QVERIFY(raw.size() < 3 * 2000 + 1000);
    const QString web =
        rig.window->findChild<QPlainTextEdit*>(QStringLiteral("Web"))->toPlainText();
    QVERIFY(web.size() < 2100);
    QVERIFY(rig.dialogs.questions.isEmpty());
}

QTEST_MAIN(TestWindowFollowE2e)
#include "tst_window_follow_e2e.moc"
