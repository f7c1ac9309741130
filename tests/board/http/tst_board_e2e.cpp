// The real sokuho-board on a loopback port, driven by the uploader's own navigator and poster:
// a race arrives whole and in order, the limits refuse and keep nothing, a board killed hard
// shows every report it had answered, the secret path, the live notices, the start and the end.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include "board/private_file_rights.h"
#include "messages/text_messages.h"
#include "platform/cp932_text.h"
#include "platform/error.h"
#include "reports/report_urls.h"
#include "support/board_process.h"
#include "support/live_client.h"
#include "support/loopback_http_server.h"
#include "support/race_script.h"
#include "transport/http_navigator.h"
#include "transport/http_poster.h"
#include "transport/url_encoding.h"

using namespace sokuho;
using sokuho::test::BoardProcess;

namespace {

// Given both to the poster and to messageBody(), because the boundary announced with the request
// and the one inside the body must agree for the parts to be found.
const std::string kBoundary = "--------121526090507123";

// The error of a send, or a null string when it was delivered.
template <typename Send>
QString failureOf(Send send) {
    // Only Error is turned into text. Any other exception passes through and fails the test that
    // made the send.
    try {
        send();
        return {};
    } catch (const Error& e) {
        return e.text();
    }
}

// Run 1 and run 2 of a small race as the log and the operator send it.
QStringList smallRace() {
    QStringList race;
    race << "designate 1 AL2026121501";
    // Indexed by bib - 1. An empty time means started but not finished, as for bib 4. Bib 6 never
    // starts, so the loop leaves before its entry is read.
    const QStringList run1Times{"1:21.77", "1:24.16", "1:02.62", "", "1:10.37", ""};
    for (int bib = 1; bib <= 6; ++bib) {
        const QString b = QStringLiteral("%1").arg(bib);
        if (bib == 6) {
            race << "dns 1 " + b;
            continue;
        }
        race << "next 1 " + b << "start 1 " + b;
        race << (run1Times[bib - 1].isEmpty() ? "dnf 1 " + b
                                              : "fin 1 " + b + " " + run1Times[bib - 1]);
    }
    race << "designate 2 AL2026121501";
    race << "next 2 1"
         << "start 2 1"
         << "fin 2 1 1:04.13";
    // Bib 2 ends run 2 with a log2 line instead of fin. Its total below, 2:30.36, holds only if
    // that line counts as a finish in 1:06.20.
    race << "next 2 2"
         << "start 2 2"
         << "log2 002 _1:06.20 _1:06.20";
    race << "next 2 3"
         << "start 2 3"
         << "dsq 2 3";
    // Bib 5 gets no finish, so it is still on course when the race is read. Bibs 4 and 6 have no
    // time in run 1 and do not appear in run 2.
    race << "next 2 5"
         << "start 2 5";
    return race;
}

}  // namespace

class TstBoardE2e : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void aSimulatedRaceArrivesWholeAndInOrder();
    void limitsAnswerAndKeepNothing_data();
    void limitsAnswerAndKeepNothing();
    void killedHardAndStartedAgainShowsEveryAnsweredReport();
    void withASecretIngestIsTakenUnderItsPathOnly();
    void conditionalGetsAnswer304();
    void liveNoticeFollowsAReport();
    void aBadStartSaysWhyAndTouchesNoStore_data();
    void aBadStartSaysWhyAndTouchesNoStore();
    void sigtermEndsCleanly();

private:
    // Declared before board_, so that even without cleanup() the process goes before the folder it
    // writes in.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<BoardProcess> board_;
    HttpNavigator navigator_{5'000};
    HttpPoster poster_{HttpPoster::TimeLimits{5'000, 10'000}};
};

void TstBoardE2e::initTestCase() {
    sokuho::test::reachLoopbackDirectly();
}

void TstBoardE2e::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    // Each test function and each data row gets a new folder and a new board. The feed sizes and
    // versions expected below count from an empty store and depend on this.
    board_ = std::make_unique<BoardProcess>(dir_->filePath(QStringLiteral("data")));
    QVERIFY2(board_->start(), qPrintable(board_->failure));
}

void TstBoardE2e::cleanup() {
    // The process must be gone before its folder is removed, or it would still hold files there.
    board_.reset();
    dir_.reset();
}

void TstBoardE2e::aSimulatedRaceArrivesWholeAndInOrder() {
    std::vector<std::string> sent;
    for (const QString& line : smallRace()) {
        const std::string url = test::reportUrl(board_->base(), line);
        // navigate() throws Error when the board refuses, so a report that is not taken ends the
        // test here and not in the later comparison.
        navigator_.navigate(url);
        sent.push_back(url);
    }
    poster_.post(textMessageUrl(board_->base(), "9:05:07"), kBoundary,
                 test::messageBody(kBoundary, QStringLiteral("スタートNo.１ 準備完了")));
    // The message stands in the feed too, as its URL only. Its text is checked at the end through
    // /api/message.
    sent.push_back(textMessageUrl(board_->base(), "9:05:07"));

    // Every request, in the order sent, each as its encoded target.
    QStringList expected;
    for (const std::string& url : sent) {
        // The feed lists request targets without host and port, so the expected ones are cut from
        // the URL and encoded by the uploader's own function.
        expected << QString::fromStdString(encodeRequestTarget(splitHttpUrl(url).target));
    }
    QCOMPARE(board_->feed(), expected);

    const QJsonObject run1 = board_->json("/api/races/AL2026121501/runs/1");
    QStringList ranked;
    for (const auto& row : run1.value("ranked").toArray()) {
        const QJsonObject r = row.toObject();
        ranked << r.value("bib").toString() + ' ' + r.value("time").toString() + ' ' +
                      r.value("behind").toString();
    }
    // Sorted by time, not by bib. The gaps are to the leader: 1:10.37 less 1:02.62 is 7.75. The
    // leader's gap is empty, which leaves the space at the end of the first entry.
    QCOMPARE(ranked, (QStringList{"003 1:02.62 ", "005 1:10.37 +7.75", "001 1:21.77 +19.15",
                                  "002 1:24.16 +21.54"}));
    QCOMPARE(run1.value("out").toArray().size(), 2);  // 004 DNF, 006 DNS
    // The designation of run 2 took it away from run 1, although run 1 keeps its results.
    QCOMPARE(run1.value("designated").toBool(), false);

    const QJsonObject run2 = board_->json("/api/races/AL2026121501/runs/2");
    QCOMPARE(run2.value("designated").toBool(), true);
    const QJsonArray rows = run2.value("ranked").toArray();
    // Only bibs 1 and 2 have both times. Bib 3 is disqualified and bib 5 still on course, so
    // neither is ranked.
    QCOMPARE(rows.size(), 2);
    // The total adds both runs: 1:21.77 and 1:04.13 make 2:25.90 for bib 1, and 1:24.16 and
    // 1:06.20 make 2:30.36 for bib 2. The gap of 4.46 is between the totals, not between the times
    // of run 2.
    QCOMPARE(rows[0].toObject().value("total").toString(), QStringLiteral("2:25.90"));
    QCOMPARE(rows[1].toObject().value("total").toString(), QStringLiteral("2:30.36"));
    QCOMPARE(rows[1].toObject().value("behind").toString(), QStringLiteral("+4.46"));
    // at(0) of an empty array gives an undefined value, whose string is empty, so a missing row
    // fails the comparison and does not crash.
    QCOMPARE(run2.value("onCourse").toArray().at(0).toObject().value("bib").toString(),
             QStringLiteral("005"));
    QCOMPARE(run2.value("out").toArray().at(0).toObject().value("status").toString(),
             QStringLiteral("DSQ"));

    QCOMPARE(board_->json("/api/message").value("text").toString(),
             QStringLiteral("スタートNo.１ 準備完了"));
}

void TstBoardE2e::limitsAnswerAndKeepNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("answer");
    QTest::newRow("body over 64 KiB") << "body 65537"
                                      << "HTTP 413";
    QTest::newRow("body of 4 MiB, refused before it is read") << "body 4194304"
                                                              << "HTTP 413";
    QTest::newRow("target over 8 KiB") << "target"
                                       << "HTTP 414";
    QTest::newRow("message that is no multipart body") << "garbage"
                                                       << "HTTP 400";
    QTest::newRow("unknown script") << "script"
                                    << "HTTP 404";
    QTest::newRow("report as a POST") << "post-report"
                                      << "HTTP 405";
}

void TstBoardE2e::limitsAnswerAndKeepNothing() {
    QFETCH(QString, kind);
    QFETCH(QString, answer);
    // This report shows that a refusal neither adds to the feed nor removes what is already there.
    navigator_.navigate(test::reportUrl(board_->base(), "next 1 1"));  // one kept before
    const std::string base = board_->base();
    QString failure;
    if (kind.startsWith("body")) {
        // The number after "body " is the length of the message text. The multipart framing comes
        // on top, so 65537 characters, one more than 64 KiB, are over the limit in any case.
        const std::string body = test::messageBody(kBoundary, QString(kind.mid(5).toInt(), 'x'));
        failure = failureOf([&] { poster_.post(textMessageUrl(base, "1"), kBoundary, body); });
    } else if (kind == "target") {
        // The report itself is a good one, so only its length can be the reason for the refusal.
        // The 8200 bytes of padding alone exceed 8 KiB, which is 8192.
        failure = failureOf([&] {
            navigator_.navigate(test::reportUrl(base, "next 1 1") +
                                "&pad=" + std::string(8200, 'p'));
        });
    } else if (kind == "garbage") {
        // URL and boundary are as for a real message. Only the body is wrong, as it holds no part
        // at all.
        failure = failureOf([&] { poster_.post(textMessageUrl(base, "1"), kBoundary, "garbage"); });
    } else if (kind == "script") {
        // One character away from the script that takes reports, so a name that merely begins
        // alike must not be accepted.
        failure =
            failureOf([&] { navigator_.navigate(base + "pravelon2.php?tcode=AL2026121501"); });
    } else if (kind == "post-report") {
        // The target is a valid report and only the method is wrong. Bib 2 must not reach the feed
        // by this way.
        failure = failureOf([&] {
            poster_.post(test::reportUrl(base, "next 1 2"), kBoundary,
                         test::messageBody(kBoundary, "x"));
        });
    }
    // A send that was delivered gives a null string, which does not start with "HTTP", so an
    // accepted request fails here as well.
    QVERIFY2(failure.startsWith(answer), qPrintable(failure));
    QCOMPARE(board_->feed().size(), 1);
    // The board still takes the next report.
    navigator_.navigate(test::reportUrl(board_->base(), "next 1 3"));
    QCOMPARE(board_->feed().size(), 2);
}

void TstBoardE2e::killedHardAndStartedAgainShowsEveryAnsweredReport() {
    const QStringList race = smallRace();
    // Covers the 17 lines of run 1 and the first three of run 2, so the designation of the second
    // run is among the answered reports.
    const int answered = 20;
    for (int i = 0; i < answered; ++i)
        navigator_.navigate(test::reportUrl(board_->base(), race[i]));
    // Fetched before the kill, then compared byte for byte with the answer of the restarted board,
    // which has to rebuild it from what it stored.
    const QByteArray run1 = board_->get(QStringLiteral("/api/races/AL2026121501/runs/1"));
    // Nothing is waited for between the last answer and the kill, so a report still unsaved when
    // it was answered would be missing after the restart.
    board_->kill();

    QVERIFY2(board_->start(), qPrintable(board_->failure));
    QCOMPARE(board_->feed().size(), answered);
    QCOMPARE(board_->get(QStringLiteral("/api/races/AL2026121501/runs/1")), run1);
    // The twentieth report moved the designation to the second run.
    QCOMPARE(board_->json("/api/races").value("designated").toObject().value("run").toInt(), 2);
}

void TstBoardE2e::withASecretIngestIsTakenUnderItsPathOnly() {
    QCOMPARE(board_->uploaderUrl(), std::string());  // none made yet, and asking makes none
    // init() started this board without the option, so it is started again on the same folder.
    board_->stop();
    QVERIFY2(board_->start({"--ingest-secret"}), qPrintable(board_->failure));
    const QString tokenFile = dir_->filePath(QStringLiteral("data/ingest-secret"));
    QFile file(tokenFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Nobody but its owner may read it, by the rule the board applies to its own secrets.
    QCOMPARE(board::othersRightsMending(file), QString());
    // Trimmed, so that a line end in the file counts neither towards the 32 characters nor as a
    // part of the URL.
    const std::string token = file.readAll().trimmed().toStdString();
    QCOMPARE(token.size(), size_t(32));
    // What the board prints (a service manager keeps it in its journal) says where the secret
    // is, never the secret.
    const QByteArray printed = board_->firstOutput() + board_->process().readAllStandardError();
    QVERIFY2(!printed.contains(QByteArray::fromStdString(token)), printed.constData());
    QVERIFY2(
        printed.contains("ingest secret kept in " + QFile::encodeName(tokenFile) + " (mode 0600)"),
        printed.constData());
    // The operator asks for the URL.
    const std::string secretBase = board_->uploaderUrl();
    QCOMPARE(secretBase, board_->base() + token + "/");

    // The plain prefix, a wrong token and a token cut short are refused; nothing is kept.
    const std::string wrong = board_->base() + std::string(32, '0') + "/";
    // The first 31 characters are right, so a check that accepts a mere beginning of the token
    // would let this one through.
    const std::string shorter = board_->base() + token.substr(0, 31) + "/";
    for (const std::string& base : {board_->base(), wrong, shorter}) {
        // The same report is taken further down under the secret path, so here the path alone
        // decides.
        const QString failure =
            failureOf([&] { navigator_.navigate(test::reportUrl(base, "next 1 1")); });
        QVERIFY2(failure.startsWith("HTTP 403"), qPrintable(failure));
    }
    QCOMPARE(board_->feed().size(), 0);

    navigator_.navigate(test::reportUrl(secretBase, "next 1 1"));
    poster_.post(textMessageUrl(secretBase, "1"), kBoundary, test::messageBody(kBoundary, "m"));
    const QStringList targets = board_->feed();
    // One report and one message: both kinds of upload work under the secret path.
    QCOMPARE(targets.size(), 2);
    // The public feed never shows the token.
    for (const QString& t : targets)
        QVERIFY2(!t.contains(QString::fromStdString(token)), qPrintable(t));

    // The same secret after a restart: the URL entered in the uploader stays good; nothing the
    // board printed meanwhile holds it either.
    board_->stop();
    // Read once the board has stopped, so that what it printed while ending is searched too.
    const QByteArray later =
        board_->process().readAllStandardOutput() + board_->process().readAllStandardError();
    QVERIFY2(!later.contains(QByteArray::fromStdString(token)), later.constData());
    QVERIFY2(board_->start({"--ingest-secret"}), qPrintable(board_->failure));
    // base() is asked again, since the port may differ after a restart. Only the token has to stay
    // the same.
    QCOMPARE(board_->uploaderUrl(), board_->base() + token + "/");  // on the new port
}

void TstBoardE2e::conditionalGetsAnswer304() {
    // Nothing is sent between the two requests for a path, so the tag from the first answer must
    // still be current. The API paths are asked on an empty store, which needs a tag as well.
    for (const QString& path :
         {QStringLiteral("/api/races"), QStringLiteral("/api/message"), QStringLiteral("/api/feed"),
          QStringLiteral("/"), QStringLiteral("/app.js")}) {
        int status = 0;
        QByteArray etag;
        board_->get(path, &status, {}, &etag);
        QCOMPARE(status, 200);
        QVERIFY(!etag.isEmpty());
        board_->get(path, &status, etag);
        QCOMPARE(status, 304);
    }
    // A run that has one result gives the first tag. The second report changes the same run, so
    // the old tag must bring a full answer, not a 304 that would leave the page with stale
    // results.
    navigator_.navigate(test::reportUrl(board_->base(), "fin 1 1 1:00.00"));
    int status = 0;
    QByteArray etag;
    board_->get(QStringLiteral("/api/races/AL2026121501/runs/1"), &status, {}, &etag);
    navigator_.navigate(test::reportUrl(board_->base(), "fin 1 2 1:00.50"));
    board_->get(QStringLiteral("/api/races/AL2026121501/runs/1"), &status, etag);
    QCOMPARE(status, 200);  // changed since
}

void TstBoardE2e::liveNoticeFollowsAReport() {
    test::LiveClient live;
    // Opened before the report is sent, so the client is already listening when the change is
    // announced.
    QVERIFY(live.open(board_->port()));
    navigator_.navigate(test::reportUrl(board_->base(), "fin 1 7 1:00.00"));
    QVERIFY(live.waitForTexts());
    const QJsonObject notice = QJsonDocument::fromJson(live.texts.at(0).toUtf8()).object();
    QCOMPARE(notice.value("topic").toString(), QStringLiteral("run"));
    QCOMPARE(notice.value("race").toString(), QStringLiteral("AL2026121501"));
    QCOMPARE(notice.value("run").toInt(), 1);
    // The store is new and this is its first report, so the run is at its first version.
    QCOMPARE(notice.value("version").toInt(), 1);
}

namespace {

// The files of a folder with their sizes and times, to see that nothing there was touched.
QStringList folderState(const QString& folder) {
    // A folder that does not exist gives an empty list, so the state can be taken before the start
    // and compared in every row. Subfolders are not listed.
    QStringList state;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        state << QStringLiteral("%1 %2 %3")
                     .arg(f.fileName())
                     .arg(f.size())
                     .arg(f.lastModified().toMSecsSinceEpoch());
    return state;
}

}  // namespace

void TstBoardE2e::aBadStartSaysWhyAndTouchesNoStore_data() {
    QTest::addColumn<bool>("takenPort");
    QTest::addColumn<QString>("folder");  // under the test's folder; "data" is the board's own
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("told");  // for the person at the console
    // The exit code tells the cases apart: 3 when the port cannot be had, 2 when the data folder
    // cannot be used.
    QTest::newRow("a taken port") << true << "other" << 3 << "cannot listen on 127.0.0.1:"
                                  << "はほかのプログラムが使っているため";
    // "data" is the folder of the board that init() started, which is still serving, so the second
    // one finds it occupied.
    QTest::newRow("a second board on the same folder")
        << false << "data" << 2 << "another board (process "
        << "別の速報ボード（プロセス ";
    // a-file is an ordinary file made by the test, so no folder can be created beneath it.
    QTest::newRow("a data folder that cannot be made")
        << false << "a-file/data" << 2 << "cannot make "
        << "に書き込めないため";
}

void TstBoardE2e::aBadStartSaysWhyAndTouchesNoStore() {
    QFETCH(bool, takenPort);
    QFETCH(QString, folder);
    QFETCH(int, exitCode);
    QFETCH(QString, logged);
    QFETCH(QString, told);
    QFile aFile(dir_->filePath(QStringLiteral("a-file")));
    QVERIFY(aFile.open(QIODevice::WriteOnly));
    aFile.close();
    const QString dataDir = dir_->filePath(folder);
    // Taken before the second board starts. For "data" this records the running board's files, and
    // no report is sent meanwhile that would change them.
    const QStringList before = folderState(dataDir);

    BoardProcess second(dataDir);
    // The port of the board from init(), which is listening on it already.
    if (takenPort) second.setListen(QStringLiteral("127.0.0.1:%1").arg(board_->port()));
    QVERIFY(!second.start());
    // start() can return false while the process is still ending, and the exit code means
    // something only after it has finished. The state is asked first because waitForFinished()
    // returns false for a process that is no longer running.
    QVERIFY(second.process().state() == QProcess::NotRunning ||
            second.process().waitForFinished(10'000));
    QCOMPARE(second.process().exitCode(), exitCode);
    QVERIFY2(second.failure.contains(logged), qPrintable(second.failure));
    QVERIFY2(second.failure.contains(told), qPrintable(second.failure));
    QCOMPARE(folderState(dataDir), before);  // the serving board's files too
    // The row with "data" is left out, because there the database belongs to the running board.
    if (folder != QLatin1String("data"))
        QVERIFY(!QFile::exists(QDir(dataDir).filePath(QStringLiteral("board.sqlite"))));
}

void TstBoardE2e::sigtermEndsCleanly() {
    if (!test::canRequestStop())
        QSKIP(
            "no stop request reaches a test's child here (tst_quit_on_stop_request_win has "
            "the Windows ones)");
    // One report is stored first, so that the board has written to its database before it is asked
    // to stop.
    navigator_.navigate(test::reportUrl(board_->base(), "next 1 1"));
    // Zero means that the board handled the request and left by its normal way out.
    QCOMPARE(board_->terminate(), 0);
    // A clean end folds the write-ahead log into the database.
    QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("data/board.sqlite-wal"))));
}

QTEST_GUILESS_MAIN(TstBoardE2e)
#include "tst_board_e2e.moc"
