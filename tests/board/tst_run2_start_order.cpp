// The second run's start order from the first run's results: the reversed group and the ties at
// its last place and inside it, reverse 0 / 15 / 30 / all, run-1 DNS, DNF, DSQ and unreadable
// times listed apart, corrections that reorder, one category's order, what has started and who
// is next; and the order as JSON and CSV.

#include <QtTest>

#include "board/board_json.h"
#include "board/run2_start_order.h"
#include "support/fed_board_state.h"
#include "support/racers_by_category.h"

using namespace sokuho;
using namespace sokuho::board;

namespace {

// Run-1 finishes from "bib=seconds" each (a bib of one to three digits).
QStringList finishes(const QString& times) {
    // Each pair becomes a report line in the feeder's format, with the bib padded to three digits
    // and the time split into minutes and seconds. "1=50" gives "fin 1 001 0:50.00".
    QStringList lines;
    for (const QString& f : times.split(' ', Qt::SkipEmptyParts)) {
        const QStringList parts = f.split('=');
        const double seconds = parts[1].toDouble();
        // The integer division drops the fraction, so 75.5 gives 75 / 60 = 1 minute and 75.5 - 60
        // = 15.5 seconds, written as "1:15.50".
        lines << QStringLiteral("fin 1 %1 %2:%3")
                     .arg(parts[0].toInt(), 3, 10, QLatin1Char('0'))
                     .arg(int(seconds) / 60)
                     .arg(QString::number(seconds - int(seconds) / 60 * 60, 'f', 2), 5,
                          QLatin1Char('0'));
    }
    return lines;
}

// `count` finishers, bib i in 40 + i seconds; `tied` finishes in the time of the bib before it.
QString field(int count, int tied = 0) {
    // With `tied` left at 0 no bib matches, since bibs start at 1. field(35, 31) gives bib 31 the
    // 70 seconds of bib 30, so both rank 30th and bib 32 is still 32nd.
    QStringList times;
    for (int i = 1; i <= count; ++i)
        times << QStringLiteral("%1=%2").arg(i).arg(40 + (i == tied ? i - 1 : i));
    return times.join(' ');
}

// The bibs from..to (either way round) as the order shows them, "bib:run1Rank" each.
QStringList ranked(int from, int to) {
    // Writes each bib as its own rank, which holds only for an untied field() result. A row with a
    // tie has to spell out the tied bib by hand, as "031:30" below.
    QStringList rows;
    // The loop has no end condition because it can run in both directions. It stops after adding
    // `to`, so both ends are included and from == to gives one row.
    for (int i = from;; i += from <= to ? 1 : -1) {
        rows << QStringLiteral("%1:%2").arg(i, 3, 10, QLatin1Char('0')).arg(i);
        if (i == to) break;
    }
    return rows;
}

// "bib:run1Rank" per row, "*" after a started one; then "| bib STATUS" per racer not starting;
// then "/ next BIB".
QString shown(const StartOrder& order) {
    // An order with no starters, nobody listed apart and no next bib gives an empty string, which
    // is what the first data row expects.
    QStringList rows;
    for (const StartOrderRow& r : order.order)
        rows << r.bib + ':' + QString::number(r.run1Rank) + (r.started ? "*" : "");
    for (const NotStartingRow& r : order.notStarting) rows << "| " + r.bib + ' ' + r.status;
    if (!order.next.isEmpty()) rows << "/ next " + order.next;
    return rows.join(' ');
}

}  // namespace

class TstRun2StartOrder : public QObject {
    Q_OBJECT
private slots:
    void order_data();
    void order();
    void asJsonAndCsv();
};

// Each row holds report lines fed in sequence, the number of places to reverse, the racer list as
// "bib:category", the category asked for, and the order in the notation of shown().
void TstRun2StartOrder::order_data() {
    QTest::addColumn<QStringList>("race");
    QTest::addColumn<int>("reverse");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("category");  // empty: the whole field
    QTest::addColumn<QString>("expected");

    // A typed empty list, because the value streamed into a column must have the type the column
    // was declared with.
    const QStringList none;
    QTest::newRow("no finisher yet: an empty order")
        << QStringList{"start 1 001", "next 1 002"} << 30 << none << ""
        << "";
    QTest::newRow("reverse 0: run-1 order") << finishes("1=50 2=52 3=51") << 0 << none << ""
                                            << "001:1 003:2 002:3 / next 001";
    QTest::newRow("reverse 30 of fewer finishers reverses all")
        << finishes("1=50 2=52 3=51") << 30 << none << ""
        << "002:3 003:2 001:1 / next 002";
    QTest::newRow("reverse 999 reverses all")
        << finishes(field(40)) << 999 << none << "" << ranked(40, 1).join(' ') + " / next 040";
    QTest::newRow("reverse 15 of 20") << finishes(field(20)) << 15 << none << ""
                                      << (ranked(15, 1) + ranked(16, 20)).join(' ') + " / next 015";
    QTest::newRow("reverse 30 of 35") << finishes(field(35)) << 30 << none << ""
                                      << (ranked(30, 1) + ranked(31, 35)).join(' ') + " / next 030";
    // Bibs 30 and 31 both have 70 seconds and rank 30, so cutting after 30 starters would split
    // the tie. The whole tie joins the reversed group, and bib 32 is the first one after it.
    QTest::newRow("a tie at the 30th place makes 31 reversed, higher bib first")
        << finishes(field(35, 31)) << 30 << none << ""
        << (QStringList{"031:30"} + ranked(30, 1) + ranked(32, 35)).join(' ') + " / next 031";
    // Reversing three places turns the tie round as well: 3, then 2 before 1, and bib 4 keeps its
    // place behind the group.
    QTest::newRow("a tie inside the group: higher bib first")
        << finishes("1=50 2=50 3=52 4=53") << 3 << none << ""
        << "003:3 002:1 001:1 004:4 / next 003";
    // Bibs 3 and 4 share rank 3 outside the two reversed places, so they keep the forward order,
    // and bib 5 ranks 5th.
    QTest::newRow("a tie after the group: lower bib first")
        << finishes("1=50 2=51 3=52 4=52 5=53") << 2 << none << ""
        << "002:2 001:1 003:3 004:3 005:5 / next 002";
    QTest::newRow("bibs tie as numbers, not as texts")
        << finishes("9=50 10=50 11=52") << 2 << none << ""
        << "010:1 009:1 011:3 / next 010";
    // The reports arrive as 004, 005, 003, 007 but are listed by bib. Bib 007 keeps the status FIN
    // although its time gives no rank, and bib 008, which only started run 1, appears in neither
    // list.
    QTest::newRow("run-1 DNS, DNF, DSQ and an unreadable time do not start")
        << finishes("1=50 2=51") +
               QStringList{
                   "dnf 1 004", "dns 1 005", "dsq 1 003",
                   "raw "
                   "tcode=AL2026121501&zek=007&st1=計測中&st2=&ttime=計測中&run=1&status=FINISH1",
                   "start 1 008"}
        << 30 << none << ""
        << "002:2 001:1 | 003 DSQ | 004 DNF | 005 DNS | 007 FIN / next 002";
    // After the correction and the DSQ the ranking is 3 (52 s), 4 (53 s), 1 (54 s). Reversing two
    // places gives 4, 3 and then 1.
    QTest::newRow("a corrected run-1 time reorders, a DSQ after the finish drops out")
        << finishes("1=50 2=51 3=52 4=53") + finishes("1=54") + QStringList{"dsq 1 002"} << 2
        << none << ""
        << "004:2 003:1 001:3 | 002 DSQ / next 004";
    // Ranks are counted inside the category: bib 1 is third of the whole field but first of M,
    // ahead of 3 and 5. The DNF listed apart belongs to M as well.
    QTest::newRow("one category among itself")
        << finishes("1=50 2=49 3=51 4=48 5=52") + QStringList{"dnf 1 006"} << 2
        << QStringList{"1:M", "2:W", "3:M", "4:W", "5:M", "6:M"} << "M"
        << "003:2 001:1 005:3 | 006 DNF / next 003";
    // Bib 002 has no run-2 start report, yet its run-2 DNF is enough to count it as started. That
    // leaves 001 as the next.
    QTest::newRow("started in run 2 is marked; the next is the first not started")
        << finishes("1=50 2=51 3=52") + QStringList{"start 2 003", "dnf 2 002"} << 30 << none << ""
        << "003:3* 002:2* 001:1 / next 001";
    // Without the announcement the next would be 003, the first in the order who has not started.
    QTest::newRow("the announced next starter wins")
        << finishes("1=50 2=51 3=52") + QStringList{"next 2 001"} << 30 << none << ""
        << "003:3 002:2 001:1 / next 001";
}

void TstRun2StartOrder::order() {
    QFETCH(QStringList, race);
    QFETCH(int, reverse);
    QFETCH(QStringList, list);
    QFETCH(QString, category);
    QFETCH(QString, expected);
    test::FedBoardState board;
    board.lines(race);
    RaceEntries entries;
    replaceRacers(entries, test::racersOf(list));
    // QVERIFY leaves the function when it fails, so the dereference of board.race() below is
    // reached only with a race present.
    QVERIFY(board.race());
    // An empty category text stands for no filter and has to become nullopt; passed on as it is,
    // it would ask for a category with an empty name.
    const auto asked = category.isEmpty() ? std::nullopt : std::optional<QString>(category);
    QCOMPARE(shown(runTwoStartOrder(*board.race(), reverse, &entries, asked)), expected);
}

void TstRun2StartOrder::asJsonAndCsv() {
    test::FedBoardState board;
    board.lines(finishes("1=50 2=51.5") + QStringList{"dnf 1 003", "start 2 002"});
    RaceEntries entries;
    std::vector<Racer> racers = test::racersOf({"1:男子", "2:女子"});
    // Changes bib 002 only. The value begins with "=" and contains quotes, so it exercises the
    // escaping of both formats.
    racers[1].team = QStringLiteral("=HYPERLINK(\"x\")");
    replaceRacers(entries, racers);
    const StartOrder order = runTwoStartOrder(*board.race(), 30, &entries);
    // Keys come out sorted by name, as QJsonObject keeps them. "reverse" repeats the 30 asked for
    // although only two racers start, and bib 001 has no "team" key because its team is empty.
    QCOMPARE(
        startOrderJson(order),
        QByteArray(
            R"j({"next":"001","notStarting":[{"bib":"003","status":"DNF"}],"order":[)j"
            R"j({"bib":"002","category":"女子","name":"選手2","order":1,"run1":"51.50","run1Rank":2,"started":true,"team":"=HYPERLINK(\"x\")"},)j"
            R"j({"bib":"001","category":"男子","name":"選手1","order":2,"run1":"50.00","run1Rank":1,"started":false}],"reverse":30})j"));
    // The CSV puts an apostrophe before the team's "=" and doubles its quotes, while the JSON
    // keeps the text as given. Bib 003 is not in the racer list, so its row holds just the bib and
    // the status.
    QCOMPARE(startOrderCsv(order),
             QByteArray("order,bib,run1Rank,run1,started,status,name,kana,team,category\r\n"
                        "1,002,2,51.50,true,,選手2,,\"'=HYPERLINK(\"\"x\"\")\",女子\r\n"
                        "2,001,1,50.00,false,,選手1,,,男子\r\n"
                        ",003,,,,DNF,,,,\r\n"));
}

// Needs no display, as it creates a QCoreApplication. The .moc file must be included here because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TstRun2StartOrder)
#include "tst_run2_start_order.moc"
