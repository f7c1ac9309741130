// The first run's start order, the start list's own: the list's order kept, a category's racers
// among themselves, what has started and who is next, the bibs written as the uploader writes
// them; and the order as JSON, without the run-1 rank and time the second run's carries.

#include <QtTest>

#include "board/board_json.h"
#include "board/run1_start_order.h"
#include "support/fed_board_state.h"
#include "support/racers_by_category.h"

using namespace sokuho;
using namespace sokuho::board;

namespace {

// "bib" per row, "*" after a started one; then "/ next BIB".
QString shown(const StartOrder& order) {
    QStringList rows;
    // The row's bib is shown as it stands, so the expected texts check the zero padding as well as
    // the order.
    for (const StartOrderRow& r : order.order) rows << r.bib + (r.started ? "*" : "");
    if (!order.next.isEmpty()) rows << "/ next " + order.next;
    return rows.join(' ');
}

}  // namespace

// Report lines go into a FedBoardState and a start list into RaceEntries; runOneStartOrder
// combines the two, and the result is compared as the short text of shown() or as JSON. The list
// decides who appears and in what order, the reports decide who has started, who is next and how
// wide the bibs are written.
class TstRun1StartOrder : public QObject {
    Q_OBJECT
private slots:
    void order_data();
    void order();
    void asJson();
};

void TstRun1StartOrder::order_data() {
    QTest::addColumn<QStringList>("race");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("category");  // empty: the whole list
    QTest::addColumn<QString>("expected");

    // Neither sorted by bib nor grouped by category, so an order that was sorted or regrouped on
    // the way would show.
    const QStringList list{"3:M", "1:W", "2:M", "10:W"};
    QTest::newRow("nothing heard yet: the list's order, bibs as the list has them")
        << QStringList{} << list << ""
        << "3 1 2 10 / next 3";
    // The reported "003" sets a width of three digits, so 2 becomes 002 and 10 becomes 010. A
    // racer who is out counts as started too, which leaves 002 as the first still to go.
    QTest::newRow("zero-padded to the reported width; started and finished marked")
        << QStringList{"start 1 003", "fin 1 003 0:50.00", "dnf 1 001"} << list << ""
        << "003* 001* 002 010 / next 002";
    // Without the announcement 001 would be next, the first in the list not yet started.
    QTest::newRow("the announced next starter wins, matched as a number")
        << QStringList{"start 1 003", "next 1 010"} << list << ""
        << "003* 001 002 010 / next 010";
    // Bib 99 is passed over as next starter, but its three digits still set the width for the
    // others.
    QTest::newRow("a next starter not on the list: the first not started")
        << QStringList{"next 1 099"} << list << ""
        << "003 001 002 010 / next 003";
    // Bib 1 comes next in the whole list, but it is in W; within M the next is 002.
    QTest::newRow("one category among itself") << QStringList{"start 1 003"} << list << "M"
                                               << "003* 002 / next 002";
    // The run 2 report still sets the width, but bib 3 gets no star and remains next.
    QTest::newRow("run 2's reports do not start run 1") << QStringList{"start 2 003"} << list << ""
                                                        << "003 001 002 010 / next 003";
    // Not starting counts as heard of as well, so nobody is left to be next and shown() leaves
    // that part out.
    QTest::newRow("everyone heard of: no next")
        << QStringList{"dns 1 001", "dns 1 002"} << QStringList{"1:M", "2:M"} << ""
        << "001* 002*";
}

void TstRun1StartOrder::order() {
    QFETCH(QStringList, race);
    QFETCH(QStringList, list);
    QFETCH(QString, category);
    QFETCH(QString, expected);
    test::FedBoardState board;
    board.lines(race);
    RaceEntries entries;
    replaceRacers(entries, test::racersOf(list));
    // An empty column becomes nullopt, so the whole list is asked for and not a category with an
    // empty name.
    const auto asked = category.isEmpty() ? std::nullopt : std::optional<QString>(category);
    QCOMPARE(shown(runOneStartOrder(board.race(), &entries, asked)), expected);
}

void TstRun1StartOrder::asJson() {
    test::FedBoardState board;
    // This one report marks bib 2 as started and sets the three-digit width, which is why bib 1
    // comes out as "001", in its row and as next.
    board.lines({"start 1 002"});
    RaceEntries entries;
    std::vector<Racer> racers = test::racersOf({"2:男子", "1:女子"});
    // Just the second racer has a note, so the first row shows that an empty one is left out.
    racers[1].note = QStringLiteral("初出場");
    replaceRacers(entries, racers);
    // Compared byte for byte, so a new field or another spelling of a value fails here. The keys
    // are in alphabetical order, as QJsonObject keeps them, and the empty notStarting and the zero
    // reverse are still written.
    QCOMPARE(
        startOrderJson(runOneStartOrder(board.race(), &entries)),
        QByteArray(
            R"j({"next":"001","notStarting":[],"order":[)j"
            R"j({"bib":"002","category":"男子","name":"選手2","order":1,"started":true},)j"
            R"j({"bib":"001","category":"女子","name":"選手1","note":"初出場","order":2,"started":false}],"reverse":0})j"));
}

QTEST_GUILESS_MAIN(TstRun1StartOrder)
#include "tst_run1_start_order.moc"
