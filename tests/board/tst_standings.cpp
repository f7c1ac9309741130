// Standings folded from the reports in arrival order, as the page and the CSV show them: ranks
// and ties, behind texts, corrections and repeats, second-run totals, times that cannot be read,
// reports that are not understood, messages and the designated race.

#include <QtTest>

#include "board/board_json.h"
#include "board/board_state.h"
#include "board/run_ranking.h"
#include "support/fed_board_state.h"

using namespace sokuho;
using namespace sokuho::board;

namespace {

const std::string kBase = "http://127.0.0.1/zefa/";
// The first report is stamped one second after this, so the n-th one of a test is at kStartMs + n
// * 1000.
constexpr long long kStartMs = test::kFedStartMs;

// Reports one second apart, and the uploader's text messages.
struct Board : test::FedBoardState {
    Changes message(const QString& text) {
        // The same boundary has to go into the content type and into the body, or the parts of the
        // message could not be found.
        const std::string boundary = "--------121526090507123";
        return send(textMessageUrl(kBase, "9:05:07"), "multipart/form-data; boundary=" + boundary,
                    test::messageBody(boundary, text));
    }
};

// "1 003 1:02.62 | 2 005 1:10.37 +7.75 / out 004 DNF / next 006 / course 007"; a second run's
// rows add "[run1 total]".
QString shown(const RunView& v) {
    QStringList rows;
    for (const RankedRow& r : v.ranked) {
        // A row without a rank shows "-" in its place. That is how a finish with an unreadable
        // time looks.
        QString row =
            (r.rank ? QString::number(*r.rank) : QStringLiteral("-")) + ' ' + r.bib + ' ' + r.time;
        if (!r.behind.isEmpty()) row += ' ' + r.behind;
        // The space between the two times is always written, so a missing first-run time shows as
        // "[ 1:00.00]" and a missing total as "[1:00.00 ]".
        if (v.run == 2) row += " [" + r.run1 + ' ' + r.total + ']';
        rows << row;
    }
    QString text = rows.join(QStringLiteral(" | "));
    // The sections below are added only when they have something in them. With an empty ranking
    // the text therefore starts with the space of " / out".
    QStringList out;
    for (const OutRow& o : v.out) out << o.bib + ' ' + o.status;
    if (!out.isEmpty()) text += " / out " + out.join(QStringLiteral(", "));
    if (!v.next.isEmpty()) text += " / next " + v.next;
    QStringList course;
    for (const OnCourseRow& c : v.onCourse) course << c.bib;
    if (!course.isEmpty()) text += " / course " + course.join(' ');
    return text;
}

}  // namespace

class TstStandings : public QObject {
    Q_OBJECT
private slots:
    void ranksTheRun_data();
    void ranksTheRun();
    void aRepeatChangesNothingVisible();
    void aCorrectionReachesThePageWithItsTime();
    void aFirstRunCorrectionChangesTheSecondRun();
    void notUnderstoodReportsAreFedWithTheirReason_data();
    void notUnderstoodReportsAreFedWithTheirReason();
    void messagesAreCp932AndTheEmptyOneClears();
    void designationNamesTheDefaultView();
    void feedKeepsTheLatest200NewestFirst();
    void csvHasTheRankingThenTheOut();
    void csvCellsAreNeverFormulas_data();
    void csvCellsAreNeverFormulas();
};

// The lines of a row are fed in the order given, and the view of the run in the second column is
// compared in the notation of shown().
void TstStandings::ranksTheRun_data() {
    QTest::addColumn<QStringList>("race");
    QTest::addColumn<int>("run");
    QTest::addColumn<QString>("expected");

    // The gaps are measured from the leader and not from the row before: 1:24.16 - 1:02.62 =
    // 21.54. Bib 004 has left the course by its DNF.
    QTest::newRow("by time, out after, with the sample's times")
        << QStringList{"fin 1 001 1:21.77", "fin 1 002 1:24.16", "fin 1 003 1:02.62",
                       "start 1 004",       "dnf 1 004",         "fin 1 005 1:10.37"}
        << 1
        << "1 003 1:02.62 | 2 005 1:10.37 +7.75 | 3 001 1:21.77 +19.15 | 4 002 1:24.16 +21.54 / "
           "out 004 DNF";
    // Two bibs share rank 2, so rank 3 is skipped and 1:00.35 is 4th. Its gap is 60.35 - 59.50 =
    // 0.85.
    QTest::newRow("ties share a rank and the next takes its place")
        << QStringList{"fin 1 001 1:00.00", "fin 1 002 0:59.50", "fin 1 003 1:00.00",
                       "fin 1 004 1:00.35"}
        << 1 << "1 002 59.50 | 2 001 1:00.00 +0.50 | 2 003 1:00.00 +0.50 | 4 004 1:00.35 +0.85";
    // Bib 002 reports first but is listed second, because equal times are ordered by bib.
    QTest::newRow("tied leaders both show no gap")
        << QStringList{"fin 1 002 0:58.00", "fin 1 001 0:58.00"} << 1
        << "1 001 58.00 | 1 002 58.00";
    // 122.00 - 59.90 = 62.10 seconds, and a gap of a minute or more is written with minutes.
    QTest::newRow("behind over a minute") << QStringList{"fin 1 001 0:59.90", "fin 1 002 2:02.00"}
                                          << 1 << "1 001 59.90 | 2 002 2:02.00 +1:02.10";
    // With its first time of 1:05.00 bib 001 would be second. The later report replaces it even
    // though the finish was already ranked.
    QTest::newRow("a later finish replaces the earlier time")
        << QStringList{"fin 1 001 1:05.00", "fin 1 002 1:04.50", "fin 1 001 1:04.00"} << 1
        << "1 001 1:04.00 | 2 002 1:04.50 +0.50";
    QTest::newRow("a finish corrected to disqualified leaves the ranking")
        << QStringList{"fin 1 001 1:05.00", "fin 1 002 1:06.00", "dsq 1 001"} << 1
        << "1 002 1:06.00 / out 001 DSQ";
    QTest::newRow("out listed by bib, whatever their order of arrival")
        << QStringList{"dsq 1 012", "dns 1 003", "dnf 1 007"} << 1
        << " / out 003 DNS, 007 DNF, 012 DSQ";
    // Bib 002 arrives first and still comes after the ranked row, without a rank and without a
    // gap.
    QTest::newRow("an unreadable time stays, unranked and raw, after the ranked")
        << QStringList{"fin 1 002 _:__.__", "fin 1 001 1:05.00"} << 1 << "1 001 1:05.00 | - 002 .";
    QTest::newRow("an unreadable time in Japanese is shown as sent, not as broken bytes")
        << QStringList{"fin 1 001 1:05.00",
                       "raw tcode=AL2026121501&zek=002&st1=計測中&st2=&ttime=計測中&run=1"
                       "&status=FINISH1"}
        << 1 << "1 001 1:05.00 | - 002 計測中";
    // Each start takes the bib from next to the course, and the finish takes 001 off it. What is
    // left is 003 as next and 002 on course.
    QTest::newRow("next starter, on course in start order, cleared as they go")
        << QStringList{"next 1 001",  "start 1 001", "next 1 002",
                       "start 1 002", "next 1 003",  "fin 1 001 0:50.00"}
        << 1 << "1 001 50.00 / next 003 / course 002";
    QTest::newRow("an unknown status changes nothing")
        << QStringList{"fin 1 001 0:50.00", "raw tcode=AL2026121501&zek=001&status=START-9&run=1",
                       "raw tcode=AL2026121501&zek=001&status=LAPTIME&run=1"}
        << 1 << "1 001 50.00";
    // 81.77 + 64.13 = 145.90 and 84.16 + 66.20 = 150.36. The gap of 4.46 is the difference of
    // these totals; the run times alone differ by 2.07.
    QTest::newRow("second run: total is first plus second when ttime carries the run time")
        << QStringList{"fin 1 001 1:21.77", "fin 1 002 1:24.16", "fin 2 001 1:04.13",
                       "fin 2 002 1:06.20"}
        << 2 << "1 001 1:04.13 [1:21.77 2:25.90] | 2 002 1:06.20 +4.46 [1:24.16 2:30.36]";
    QTest::newRow("second run: the same totals when ttime is already the total")
        << QStringList{"fin 1 001 1:21.77", "fin 1 002 1:24.16", "log2 001 _1:04.13 _2:25.90",
                       "log2 002 _1:06.20 _2:30.36"}
        << 2 << "1 001 1:04.13 [1:21.77 2:25.90] | 2 002 1:06.20 +4.46 [1:24.16 2:30.36]";
    // Bib 002 has the faster second run, but 63 + 58 = 121 seconds is one more than the 60 + 60 of
    // bib 001.
    QTest::newRow("second run: ranked by total, not by run time")
        << QStringList{"fin 1 001 1:00.00", "fin 1 002 1:03.00", "fin 2 002 0:58.00",
                       "fin 2 001 1:00.00"}
        << 2 << "1 001 1:00.00 [1:00.00 2:00.00] | 2 002 58.00 +1.00 [1:03.00 2:01.00]";
    // A DNF in run 1 gives no time to add, just like no report at all. The totals are the ttime
    // values 2:25.90 and 1:00.00, so the gap is 145.90 - 60.00 = 85.90 seconds.
    QTest::newRow("second run without a first-run time takes ttime as the total")
        << QStringList{"log2 009 _1:04.13 _2:25.90", "dnf 1 008", "fin 2 008 1:00.00"} << 2
        << "1 008 1:00.00 [ 1:00.00] | 2 009 1:04.13 +1:25.90 [ 2:25.90]";
    // The first-run time is still shown, but the total stays empty: neither x nor y can be read.
    QTest::newRow("second run with an unreadable run time stays unranked")
        << QStringList{"fin 1 001 1:00.00", "log2 001 x y"} << 2 << "- 001 x [1:00.00 ]";
}

void TstStandings::ranksTheRun() {
    QFETCH(QStringList, race);
    QFETCH(int, run);
    QFETCH(QString, expected);
    Board board;
    for (const QString& line : race) board.line(line);
    QCOMPARE(shown(board.view(run)), expected);
}

void TstStandings::aRepeatChangesNothingVisible() {
    Board board;
    board.line("start 1 001");
    board.line("fin 1 001 1:00.00");
    const RunView before = board.view(1);
    const QByteArray json = runJson(before, false);
    // A repeat must report no change, keep the version and give the same JSON byte for byte, so
    // that nothing is sent to the pages for it.
    QVERIFY(!board.line("fin 1 001 1:00.00").any());
    QCOMPARE(board.view(1).version, before.version);
    QCOMPARE(runJson(board.view(1), false), json);

    // A repeated start keeps the moment the bib went on course.
    board.line("start 1 002");
    // The start time is compared after a second report one second later; taking the later time
    // would make the time on course too short.
    const long long since = board.view(1).onCourse.at(0).sinceMs;
    QVERIFY(!board.line("start 1 002").any());
    QCOMPARE(board.view(1).onCourse.at(0).sinceMs, since);
}

void TstStandings::aCorrectionReachesThePageWithItsTime() {
    Board board;
    board.line("fin 1 001 1:05.00");
    board.line("fin 1 002 1:06.00");
    // Bib 001 leads before and after the correction, so at(0) is the same bib in both readings.
    const long long firstChange = board.view(1).ranked.at(0).changedMs;
    const Changes changes = board.line("fin 1 001 1:04.00");
    // Only run 1 is named, since there is no second run whose totals could change with it.
    QCOMPARE(changes.runs.size(), std::size_t(1));
    const RunView v = board.view(1);
    // The version goes up by one for each report that changes the run, and all three did.
    QCOMPARE(v.version, 3);
    QVERIFY(v.ranked.at(0).changedMs > firstChange);
    QCOMPARE(v.ranked.at(1).changedMs, kStartMs + 2000);  // bib 002 was not touched
}

void TstStandings::aFirstRunCorrectionChangesTheSecondRun() {
    Board board;
    board.line("fin 1 001 1:00.00");
    board.line("fin 2 001 1:00.00");
    const Changes changes = board.line("fin 1 001 1:01.00");
    // Run 2 has no new report of its own, but its total rests on the first run: 61 + 60 seconds is
    // 2:01.00. Leaving it out of the changes would keep the old total on the page.
    QCOMPARE(changes.runs.size(), std::size_t(2));  // run 1 and run 2 both notified
    QCOMPARE(shown(board.view(2)), QStringLiteral("1 001 1:00.00 [1:01.00 2:01.00]"));
    // The run-2 row takes the time of the third report, the run-1 correction, and not that of its
    // own finish.
    QCOMPARE(board.view(2).ranked.at(0).changedMs, kStartMs + 3000);
}

void TstStandings::notUnderstoodReportsAreFedWithTheirReason_data() {
    // Each line is fed to a new board, and the reason is that of the feed entry it leaves behind.
    // An entry counts as understood exactly when its reason is empty.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reason");  // empty: understood
    QTest::newRow("next starter") << "next 1 001"
                                  << "";
    QTest::newRow("finish") << "fin 1 001 1:00.00"
                            << "";
    QTest::newRow("no tcode") << "raw zek=001&status=START-1&run=1"
                              << "no tcode";
    // The %20 is a space once decoded, and a code of blanks is treated like a missing one.
    QTest::newRow("blank tcode") << "raw tcode=%20&zek=001&status=START-1&run=1"
                                 << "no tcode";
    QTest::newRow("no status") << "raw tcode=AL2026121501&zek=001&run=1"
                               << "no status";
    QTest::newRow("unknown status") << "raw tcode=AL2026121501&zek=001&status=WHAT&run=1"
                                    << "unknown status WHAT";
    QTest::newRow("unknown status in cp932")
        << QStringLiteral("raw tcode=AL2026121501&zek=001&status=途中&run=1")
        << QStringLiteral("unknown status 途中");
    // The status is known here, but run 0 belongs to neither run, so the reason names the run as
    // the problem and not the status.
    QTest::newRow("run 0 of an operator who chose no run")
        << "raw tcode=AL2026121501&zek=001&status=NEXTSTN&run=0"
        << "no run 1 or 2 for NEXTSTN";
    QTest::newRow("no bib") << "raw tcode=AL2026121501&status=DNFIN-1&run=1"
                            << "no bib";
    // An entry can be not understood and still have an effect: the finish is kept in the run
    // without a rank, as the unreadable times in ranksTheRun show.
    QTest::newRow("unreadable time, row kept") << "fin 1 002 _:__.__"
                                               << "unreadable time '.'";
    QTest::newRow("designation without a run") << "designate 0 AL2026121501"
                                               << "run '0' is not 1 or 2";
    QTest::newRow("designation") << "designate 1 AL2026121501"
                                 << "";
    // The request is refused for its content type, before its parts are looked at.
    QTest::newRow("message without the part fl") << "raw-script KivratTextMSG.php send=1"
                                                 << "not multipart/form-data";
}

void TstStandings::notUnderstoodReportsAreFedWithTheirReason() {
    QFETCH(QString, line);
    QFETCH(QString, reason);
    Board board;
    board.line(line);
    // The state keeps the newest entry at the back, while the JSON of the feed lists it first.
    const FeedEntry& entry = board.state.feed().back();
    QCOMPARE(entry.reason, reason);
    QCOMPARE(entry.understood, reason.isEmpty());
}

void TstStandings::messagesAreCp932AndTheEmptyOneClears() {
    Board board;
    // Before the first message there is no time of receipt. This is how an empty board differs
    // from one whose message was cleared.
    QVERIFY(!board.state.standings().message().receivedMs);
    // The text mixes katakana, a full-width digit and kanji, and has to come back unchanged from
    // the encoded body.
    QVERIFY(board.message(QStringLiteral("スタートNo.１ 準備完了")).message);
    QCOMPARE(board.state.standings().message().text, QStringLiteral("スタートNo.１ 準備完了"));
    // The markup is kept as the text it was sent as. The state neither escapes nor strips it, so
    // what displays it has to treat it as plain text.
    QVERIFY(board.message(QStringLiteral("<img src=x onerror=alert(1)>")).message);
    QCOMPARE(board.state.standings().message().text,
             QStringLiteral("<img src=x onerror=alert(1)>"));
    QVERIFY(board.message(QString()).message);
    QCOMPARE(board.state.standings().message().text, QString());
    // The empty message counts as a change like the other two, so the version is 3 and the time is
    // that of the third message.
    QCOMPARE(board.state.standings().message().version, 3);
    QCOMPARE(board.state.standings().message().receivedMs.value_or(0), kStartMs + 3000);

    // A body whose only part is not "fl" is kept and fed as not understood.
    const std::string boundary = "b";
    // The text was already empty here, so the telling check is the reason in the feed.
    board.send(textMessageUrl(kBase, "1"), "multipart/form-data; boundary=b",
               "--b\r\nContent-Disposition: form-data; name=\"other\"\r\n\r\nx\r\n--b--\r\n");
    QCOMPARE(board.state.feed().back().reason, QStringLiteral("no part named fl"));
    QCOMPARE(board.state.standings().message().text, QString());
}

void TstStandings::designationNamesTheDefaultView() {
    Board board;
    // The first designation sets the flag and the identical second one does not, so a repeat does
    // not switch the pages again.
    QVERIFY(board.line("designate 2 AL2026121502").designated);
    QVERIFY(!board.line("designate 2 AL2026121502").designated);  // a repeat
    // A race that has only been designated is listed already, with its run and the default
    // settings. "updated" stays at the first report, since the repeat one second later changed
    // nothing.
    const QByteArray races = racesJson(board.state);
    QCOMPARE(
        races,
        QByteArray(
            R"({"designated":{"race":"AL2026121502","run":2},"races":[{"categories":[],"protestMinutes":15,"race":"AL2026121502","reverse":30,"runs":[2],"title":null,"updated":"2026-12-15T09:00:01.000Z"}]})"));
}

void TstStandings::feedKeepsTheLatest200NewestFirst() {
    Board board;
    for (int i = 1; i <= 205; ++i) board.line(QStringLiteral("next 1 %1").arg(i));
    // 205 reports are fed and the five oldest drop out. The ids keep counting from 1, which leaves
    // 6 to 205.
    QCOMPARE(board.state.feed().size(), BoardState::kFeedLength);
    const QJsonArray feed =
        QJsonDocument::fromJson(feedJson(board.state)).object().value("feed").toArray();
    QCOMPARE(feed.size(), 200);
    QCOMPARE(feed.first().toObject().value("id").toInteger(), 205);
    QCOMPARE(feed.last().toObject().value("id").toInteger(), 6);
    QCOMPARE(feed.first().toObject().value("taken").toString(), QStringLiteral("ok"));
}

void TstStandings::csvHasTheRankingThenTheOut() {
    Board board;
    // The last line repeats the finish of 001, so the CSV must still have a single row for that
    // bib.
    for (const QString& l :
         QStringList{"fin 1 001 1:00.00", "fin 1 002 1:00.35", "dns 1 003", "fin 1 001 1:00.00"})
        board.line(l);
    board.line("fin 2 002 1:02.00");
    const QByteArray head =
        "rank,bib,time,behind,run1,total,status,name,kana,team,category,categoryRank\r\n";
    // The gap of the second row begins with "+", so csvField() puts an apostrophe before it. Bib
    // 003 has no rank and no times and follows the ranked rows.
    QCOMPARE(runCsv(board.view(1)), head +
                                        "1,001,1:00.00,,,,FIN,,,,,\r\n"
                                        "2,002,1:00.35,'+0.35,,,FIN,,,,,\r\n"
                                        ",003,,,,,DNS,,,,,\r\n");
    // Run 2 lists only bib 002, the one with a second-run report. Its total is 60.35 + 62.00 =
    // 122.35 seconds, or 2:02.35.
    QCOMPARE(runCsv(board.view(2)), head + "1,002,1:02.00,,1:00.35,2:02.35,FIN,,,,,\r\n");
}

void TstStandings::csvCellsAreNeverFormulas_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("cell");
    QTest::newRow("time") << "1:02.62" << QByteArray("1:02.62");
    QTest::newRow("bib") << "007" << QByteArray("007");
    QTest::newRow("empty") << "" << QByteArray("");
    // The apostrophe goes in first and the quoting is done around it, so it stands inside the
    // quotes, and each inner quote is doubled.
    QTest::newRow("formula") << "=HYPERLINK(\"http://x\",\"1\")"
                             << QByteArray("\"'=HYPERLINK(\"\"http://x\"\",\"\"1\"\")\"");
    QTest::newRow("plus") << "+1+2" << QByteArray("'+1+2");
    // A lone "-" gets the apostrophe too, because only the first character decides.
    QTest::newRow("minus alone") << "-" << QByteArray("'-");
    QTest::newRow("at") << "@SUM(A1)" << QByteArray("'@SUM(A1)");
    QTest::newRow("tab before formula") << "\t=1" << QByteArray("'\t=1");
    // A carriage return needs both measures: the apostrophe because it comes first, and quotes
    // because it could otherwise end the row.
    QTest::newRow("cr before formula") << "\r=1" << QByteArray("\"'\r=1\"");
    // A leading space is not among the characters that call for an apostrophe, so this cell is
    // left as it is.
    QTest::newRow("space before formula") << " =1" << QByteArray(" =1");
    QTest::newRow("comma") << "a,b" << QByteArray("\"a,b\"");
}

// Neutralised on the first character as sent: a spreadsheet trims a leading tab or CR and would
// then see the formula.
void TstStandings::csvCellsAreNeverFormulas() {
    QFETCH(QString, value);
    QFETCH(QByteArray, cell);
    QCOMPARE(csvField(value), cell);
}

QTEST_GUILESS_MAIN(TstStandings)
#include "tst_standings.moc"
