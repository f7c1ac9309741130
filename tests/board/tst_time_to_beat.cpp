// The times to beat of the racers on course and the next starter: the leader's time in a first
// run; in a second run the run time that would lead on the total and the one that would reach
// third, from the racer's own first-run time.

#include <QtTest>

#include "board/race_time.h"
#include "board/time_to_beat.h"
#include "support/fed_board_state.h"

using namespace sokuho;
using namespace sokuho::board;

namespace {

// A missing time prints as a dash, which keeps "no time to beat" apart from a time of zero.
QString timeText(const std::optional<long long>& ms) {
    return ms ? QString::fromStdString(formatRaceTime(*ms)) : QStringLiteral("-");
}

// "course 004 1:00.00/- | next 005 1:00.00/-"
QString shown(const RunView& view) {
    QStringList parts;
    for (const OnCourseRow& row : view.onCourse)
        parts << "course " + row.bib + ' ' + timeText(row.toBeat.leadMs) + '/' +
                     timeText(row.toBeat.thirdMs);
    // An empty bib means that there is no next starter, and then the whole part is left out
    // instead of being printed with dashes.
    if (!view.next.isEmpty())
        parts << "next " + view.next + ' ' + timeText(view.nextToBeat.leadMs) + '/' +
                     timeText(view.nextToBeat.thirdMs);
    return parts.join(QStringLiteral(" | "));
}

}  // namespace

class TstTimeToBeat : public QObject {
    Q_OBJECT
private slots:
    void timesToBeat_data();
    void timesToBeat();
};

void TstTimeToBeat::timesToBeat_data() {
    QTest::addColumn<QStringList>("race");
    QTest::addColumn<int>("run");
    QTest::addColumn<QString>("expected");

    // First-run times one second apart: bib 001 has 1:00.00 and bib 005 has 1:04.00. The
    // second-run rows build their totals on these.
    const QStringList run1{"fin 1 001 1:00.00", "fin 1 002 1:01.00", "fin 1 003 1:02.00",
                           "fin 1 004 1:03.00", "fin 1 005 1:04.00"};
    QTest::newRow("first run: nobody to beat yet")
        << QStringList{"start 1 001", "next 1 002"} << 1 << "course 001 -/- | next 002 -/-";
    // The faster 59.50 counts, not the first finisher's time. The time for third stays a dash in a
    // first run.
    QTest::newRow("first run: the leader's time")
        << QStringList{"fin 1 001 1:00.00", "fin 1 002 0:59.50", "start 1 003", "next 1 004"} << 1
        << "course 003 59.50/- | next 004 59.50/-";
    // The totals are 2:01.50 for 002 and 2:02.00 for both 003 and 001, so first is 2:01.50 and
    // third 2:02.00. Less 004's 1:03.00 that gives 58.50 and 59.00; less 005's 1:04.00 it gives
    // 57.50 and 58.00.
    QTest::newRow("second run: to lead and to reach third, from the racer's run-1 time")
        << run1 + QStringList{"fin 2 003 1:00.00", "fin 2 002 1:00.50", "fin 2 001 1:02.00",
                              "start 2 004", "next 2 005"}
        << 2 << "course 004 58.50/59.00 | next 005 57.50/58.00";
    // The one total is 2:02.00, and less 1:03.00 it leaves 59.00 to lead.
    QTest::newRow("second run with fewer than three finishers: any finish is third")
        << run1 + QStringList{"fin 2 003 1:00.00", "start 2 004"} << 2 << "course 004 59.00/-";
    QTest::newRow("second run: a racer without a first-run time has none")
        << run1 + QStringList{"dnf 1 006", "fin 2 003 1:00.00", "start 2 006"} << 2
        << "course 006 -/-";
    // The leader's total is 1:00.00 and 002 has already used 2:00.00. The difference is below
    // zero, so it must come out as no time.
    QTest::newRow("second run: a lead out of reach is none")
        << QStringList{"fin 1 001 0:30.00", "fin 1 002 2:00.00", "fin 2 001 0:30.00", "start 2 002"}
        << 2 << "course 002 -/-";
}

void TstTimeToBeat::timesToBeat() {
    QFETCH(QStringList, race);
    QFETCH(int, run);
    QFETCH(QString, expected);
    test::FedBoardState board;
    board.lines(race);
    RunView view = board.view(run);
    // Works on the view in place and dereferences the race unchecked, so the lines have to be fed
    // to the board first.
    addTimesToBeat(view, *board.race());
    QCOMPARE(shown(view), expected);
}

QTEST_GUILESS_MAIN(TstTimeToBeat)
#include "tst_time_to_beat.moc"
