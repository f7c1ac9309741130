// Where a run's results stand: posted (unofficial) with the protest clock, the clock running
// out, a protest and its two ends, corrections after posting (marked, and reopening an official
// run), requests the phase does not allow passed over in the fold; the phase in the run's JSON;
// and a board started again in the middle of a protest clock, which ends it as stored.

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "board/board.h"
#include "board/board_json.h"
#include "board/run_phase.h"
#include "support/fakes.h"
#include "support/fed_board_state.h"

using namespace sokuho;
using namespace sokuho::board;

namespace {

// The same race code goes into the phase and settings requests and into the lookups, so both sides
// of a comparison mean one race.
const QString kRace = QString::fromStdString(test::kRaceCode);

// "09:15:02", of the UTC day of the fed reports.
QString clockText(const std::optional<long long>& ms) {
    // The time is formatted in UTC so that the expected texts hold on a machine in any time zone.
    // The date and the milliseconds are dropped.
    return ms ? QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC).toString("HH:mm:ss")
              : QStringLiteral("-");
}

// "unofficial posted=09:00:02 ends=09:15:02 official=- reopened=- corrected=001@09:00:04".
QString shown(const RunPhase* phase) {
    // A null pointer is what the state returns for a run whose phase is not held, and it is shown
    // as a default RunPhase, that is, live with no times. `live` is a local of its own because `p`
    // may refer to it until the text is finished.
    const RunPhase live;
    const RunPhase& p = phase ? *phase : live;
    QString text = phaseName(p.phase) + " posted=" + clockText(p.postedMs) +
                   " ends=" + clockText(p.protestEndsMs) + " official=" + clockText(p.officialMs) +
                   " reopened=" + clockText(p.reopenedMs);
    // The entries are sorted after formatting, so the expected text does not depend on the order
    // in which the container yields the bibs.
    QStringList corrected;
    for (const auto& [bib, ms] : p.correctedMs) corrected << bib + '@' + clockText(ms);
    corrected.sort();
    if (!corrected.isEmpty()) text += " corrected=" + corrected.join(',');
    return text;
}

// Feeds the steps: "post [RUN]", "protest", "official", "live" (run 1 unless a run is given)
// as the operator's requests, taken as the board takes them (refused ones still stored, to see
// that the fold passes them over); "minutes N" the race's protest time; "wait S" lets S seconds
// pass and the board's timer end what ran out; "idle S" lets them pass with no board running;
// anything else a report line.
void feed(test::FedBoardState& board, const QStringList& steps) {
    // Requests and report lines each take one tick of a second, and the first one falls on
    // 09:00:01. With a finish and then a post, the posting is therefore at 09:00:02.
    for (const QString& step : steps) {
        const QStringList w = step.split(' ');
        // "post" is the one step whose name differs from the phase it asks for. A first word that
        // names no phase, such as "fin" or "wait", falls through to the branches below.
        if (const auto phase = phaseNamed(w[0] == "post" ? QStringLiteral("unofficial") : w[0])) {
            PhaseChange change{kRace, w.value(1, "1").toInt(), *phase, 0};
            const long long at = board.tick();
            // The end is worked out for each phase step, also for "protest" and "official", from
            // the protest minutes in force at that moment. The expected texts show an end only
            // while the run is unofficial.
            change.protestEndsMs = protestEndsAt(at, board.state.settings(kRace).protestMinutes);
            board.request(phaseRequest(change, at));
        } else if (w[0] == "minutes") {
            // This request uses up a second too, which is why the row with "minutes 5" posts at
            // 09:00:03 instead of 09:00:02.
            board.request(settingsRequest({kRace, std::nullopt, w[1].toInt()}, board.tick()));
        } else if (w[0] == "wait" || w[0] == "idle") {
            // Moves the time without sending anything. After a post at 09:00:02, "wait 960" leads
            // to 09:16:02, and the next step is stamped 09:16:03.
            board.lastMs += w[1].toLongLong() * 1000;
            // Only "wait" settles the clocks. After "idle" a clock that has run out is still open
            // in the state until the next request comes in.
            if (w[0] == "wait") board.state.settle(board.lastMs);
        } else {
            board.line(step);
        }
    }
}

}  // namespace

class TstRunPhase : public QObject {
    Q_OBJECT
private slots:
    void phases_data();
    void phases();
    void thePhaseAndTheMarksInTheRunsJson();
    void aRestartInTheMiddleOfTheClockEndsItAsStored();
};

// The steps go through feed() on a new board, and the expected text is that of shown() for the run
// in the second column. Each time in it can be recounted from 09:00:00 by adding a second per
// request.
void TstRunPhase::phases_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("run");
    QTest::addColumn<QString>("expected");

    const QString fin = QStringLiteral("fin 1 001 1:00.00");
    QTest::newRow("live until posted")
        << QStringList{fin} << 1 << "live posted=- ends=- official=- reopened=-";
    QTest::newRow("posted: unofficial, the clock runs 15 minutes")
        << QStringList{fin, "post"} << 1
        << "unofficial posted=09:00:02 ends=09:15:02 official=- reopened=-";
    QTest::newRow("the race's own protest time")
        << QStringList{"minutes 5", fin, "post"} << 1
        << "unofficial posted=09:00:03 ends=09:05:03 official=- reopened=-";
    // 09:00:02 plus 899 seconds is 09:15:01, one second short of the end.
    QTest::newRow("a second before the end: still unofficial")
        << QStringList{fin, "post", "wait 899"} << 1
        << "unofficial posted=09:00:02 ends=09:15:02 official=- reopened=-";
    // The clocks are settled at 09:16:02, but the run is official as of 09:15:02, when its clock
    // ended. The moment of settling does not show.
    QTest::newRow("the clock ends: official as of its end")
        << QStringList{fin, "post", "wait 960"} << 1
        << "official posted=09:00:02 ends=- official=09:15:02 reopened=-";
    // The clock has to be ended before the new finish is applied. Only then does the finish meet
    // an official run and reopen it, with a new clock from 09:16:03; applied first, it would just
    // be marked and the old end would stay.
    QTest::newRow("a clock that ended with no board running ends at the next request")
        << QStringList{fin, "post", "idle 960", "fin 1 002 1:01.00"} << 1
        << "unofficial posted=09:16:03 ends=09:31:03 official=- reopened=09:16:03 "
           "corrected=002@09:16:03";
    QTest::newRow("official by the operator before the end")
        << QStringList{fin, "post", "wait 60", "official"} << 1
        << "official posted=09:00:02 ends=- official=09:01:03 reopened=-";
    QTest::newRow("posting again starts a new clock")
        << QStringList{fin, "post", "wait 600", "post"} << 1
        << "unofficial posted=09:10:03 ends=09:25:03 official=- reopened=-";
    // The protest comes at 09:05:03 and the wait ends at 09:20:03, well past the former end of
    // 09:15:02. With no end left to run out, the run stays in protest.
    QTest::newRow("a protest stops the clock")
        << QStringList{fin, "post", "wait 300", "protest", "wait 900"} << 1
        << "protest posted=09:00:02 ends=- official=- reopened=-";
    QTest::newRow("a protest settled: official")
        << QStringList{fin, "post", "protest", "wait 600", "official"} << 1
        << "official posted=09:00:02 ends=- official=09:10:04 reopened=-";
    // The second posting is at 09:10:04 and the wait ends at 09:16:04. That is after the first
    // clock's end at 09:15:02, so a leftover of the old clock would show up as an official run.
    QTest::newRow("a protest upheld: posted again with a new clock, past the old one's end")
        << QStringList{fin, "post", "protest", "wait 600", "post", "wait 360"} << 1
        << "unofficial posted=09:10:04 ends=09:25:04 official=- reopened=-";
    QTest::newRow("a correction while unofficial is marked, the clock runs on")
        << QStringList{fin, "fin 1 002 1:01.00", "post", "fin 1 002 1:02.00"} << 1
        << "unofficial posted=09:00:03 ends=09:15:03 official=- reopened=- "
           "corrected=002@09:00:04";
    // The finish brings the same time again, so nothing is marked. The start belongs to run 2 and
    // does not touch the posted run 1.
    QTest::newRow("a repeated report after posting is no correction")
        << QStringList{fin, "post", fin, "start 2 001"} << 1
        << "unofficial posted=09:00:02 ends=09:15:02 official=- reopened=-";
    QTest::newRow("a late finisher after posting is marked")
        << QStringList{fin, "post", "fin 1 003 1:03.00"} << 1
        << "unofficial posted=09:00:02 ends=09:15:02 official=- reopened=- "
           "corrected=003@09:00:03";
    // Reopening sets the posting time and the reopening time to the moment of the correction, here
    // 09:16:03, and the protest time is counted anew from there.
    QTest::newRow("a DSQ after official reopens with a new clock")
        << QStringList{fin, "post", "wait 960", "dsq 1 001"} << 1
        << "unofficial posted=09:16:03 ends=09:31:03 official=- reopened=09:16:03 "
           "corrected=001@09:16:03";
    // Only the reopening time is cleared. The posting time of 09:16:03 and the mark on bib 001
    // remain.
    QTest::newRow("the operator's next change clears the reopening")
        << QStringList{fin, "post", "wait 960", "dsq 1 001", "official"} << 1
        << "official posted=09:16:03 ends=- official=09:16:04 reopened=- "
           "corrected=001@09:16:03";
    // Run 2 is ranked by totals that include the run-1 time, so a new run-1 time changes an
    // official run-2 result and reopens it just as a run-2 correction would.
    QTest::newRow("a run-1 correction reopens an official run 2")
        << QStringList{fin, "fin 2 001 1:00.00", "post 2", "wait 960", "fin 1 001 0:59.00"} << 2
        << "unofficial posted=09:16:04 ends=09:31:04 official=- reopened=09:16:04 "
           "corrected=001@09:16:04";
    QTest::newRow("live again forgets the posting and the marks")
        << QStringList{fin, "post", "dsq 1 001", "live"} << 1
        << "live posted=- ends=- official=- reopened=-";
    // Both requests are stored, and neither changes anything: a live run can be neither protested
    // nor made official before it is posted.
    QTest::newRow("a stored protest of a live run is passed over")
        << QStringList{fin, "protest", "official"} << 1
        << "live posted=- ends=- official=- reopened=-";
    QTest::newRow("a stored protest of an official run is passed over")
        << QStringList{fin, "post", "wait 960", "protest"} << 1
        << "official posted=09:00:02 ends=- official=09:15:02 reopened=-";
}

void TstRunPhase::phases() {
    QFETCH(QStringList, steps);
    QFETCH(int, run);
    QFETCH(QString, expected);
    test::FedBoardState board;
    feed(board, steps);
    QCOMPARE(shown(board.state.phase(kRace, run)), expected);
}

void TstRunPhase::thePhaseAndTheMarksInTheRunsJson() {
    test::FedBoardState board;
    // The view does not get its phase from board.view(). markPhase() adds the phase and the
    // correction marks to it, and without a stored phase the JSON shows the default, live.
    const auto phaseOf = [&](int run) {
        RunView view = board.view(run);
        if (const RunPhase* phase = board.state.phase(kRace, run)) markPhase(view, *phase);
        const QJsonObject json = QJsonDocument::fromJson(runJson(view, false)).object();
        return json;
    };
    feed(board, {"fin 1 001 1:00.00", "fin 1 002 1:01.00", "dnf 1 003"});
    // The expected object stands in parentheses because the preprocessor would otherwise take the
    // commas between the braces as separators of macro arguments.
    QCOMPARE(phaseOf(1).value("phase").toObject(), (QJsonObject{{"phase", "live"},
                                                                {"posted", QJsonValue::Null},
                                                                {"protestEnds", QJsonValue::Null},
                                                                {"official", QJsonValue::Null},
                                                                {"reopened", QJsonValue::Null}}));
    // Continues on the same board after three reports, so the post is at 09:00:04, the DSQ at
    // 09:00:05 and the finish of 003 at 09:00:06.
    feed(board, {"post", "dsq 1 002", "fin 1 003 1:05.00"});
    const QJsonObject run = phaseOf(1);
    QCOMPARE(run.value("phase").toObject(),
             (QJsonObject{{"phase", "unofficial"},
                          {"posted", "2026-12-15T09:00:04.000Z"},
                          {"protestEnds", "2026-12-15T09:15:04.000Z"},
                          {"official", QJsonValue::Null},
                          {"reopened", QJsonValue::Null}}));
    const QJsonArray ranked = run.value("ranked").toArray();
    // Still two, but other bibs: 002 has moved to the out list and 003 has come from there into
    // the ranking.
    QCOMPARE(ranked.size(), 2);
    QVERIFY(!ranked[0].toObject().contains("corrected"));  // 001, untouched
    QCOMPARE(ranked[1].toObject().value("corrected").toString(), "2026-12-15T09:00:06.000Z");
    QCOMPARE(run.value("out").toArray()[0].toObject().value("corrected").toString(),
             "2026-12-15T09:00:05.000Z");
}

void TstRunPhase::aRestartInTheMiddleOfTheClockEndsItAsStored() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("data");
    test::FakeClock clock(QDateTime::fromMSecsSinceEpoch(test::kFedStartMs, Qt::UTC));
    // The posting is one second after the clock's start, given by hand in the request. The fake
    // clock itself does not move until the first board is gone.
    const long long posted = test::kFedStartMs + 1000;
    const long long ends = protestEndsAt(posted, 15);
    {
        // Each of the first two boards lives in a block of its own, so it is destroyed before the
        // next one opens the same folder. Only what was stored there passes from one to the other.
        Board board(std::make_unique<BoardStore>(folder), clock);
        StoredRequest fin;
        fin.receivedMs = test::kFedStartMs;
        fin.peer = "127.0.0.1";
        fin.script = "pravelon.php";
        // The same finish as "fin 1 001 1:00.00", written out as the target of a request because
        // this test talks to a Board and not to the feeding helper.
        fin.target = "/zefa/pravelon.php?tcode=" + test::kRaceCode +
                     "&zek=001&st1=1:00.00&ttime=1:00.00&run=1&status=FINISH1";
        StoredRequest post = phaseRequest({kRace, 1, Phase::Unofficial, ends}, posted);
        // The order of the two matters: the finish is taken first and then the posting, so the
        // finish does not count as a correction.
        board.commit({&fin, &post});
        QCOMPARE(board.state().phase(kRace, 1)->phase, Phase::Unofficial);
    }
    // Started again five minutes into the clock: the stored end stands.
    clock.advance(5 * 60'000);
    {
        Board board(std::make_unique<BoardStore>(folder), clock);
        // This pointer is read again after settleClocks(), so the test also relies on the phase
        // staying at the same address while the clock ends.
        const RunPhase* phase = board.state().phase(kRace, 1);
        QCOMPARE(phase->phase, Phase::Unofficial);
        QCOMPARE(phase->protestEndsMs, std::optional<long long>(ends));
        QSignalSpy changed(&board, &Board::changed);
        // One millisecond before the end nothing may change, and no signal may be sent. The step
        // of one millisecond further down shows that the end itself already counts as run out.
        clock.set(QDateTime::fromMSecsSinceEpoch(ends - 1, Qt::UTC));
        board.settleClocks();
        QCOMPARE(changed.count(), 0);
        clock.advance(1);
        board.settleClocks();  // as its timer does
        QCOMPARE(changed.count(), 1);
        const Changes told = changed.at(0).at(0).value<Changes>();
        // Only the run whose clock ended is named in the change, so that listeners need not
        // refresh other runs.
        QCOMPARE(told.runs, (std::vector<std::pair<QString, int>>{{kRace, 1}}));
        QCOMPARE(phase->phase, Phase::Official);
        QCOMPARE(phase->officialMs, std::optional<long long>(ends));
    }
    // Started again long after: official as of the clock's end, not of the start.
    clock.advance(3'600'000);
    // A third board reads the folder an hour after the end. The official time must still be the
    // end of the clock, whatever time the board was started.
    Board board(std::make_unique<BoardStore>(folder), clock);
    QCOMPARE(board.state().phase(kRace, 1)->phase, Phase::Official);
    QCOMPARE(board.state().phase(kRace, 1)->officialMs, std::optional<long long>(ends));
}

QTEST_GUILESS_MAIN(TstRunPhase)
#include "tst_run_phase.moc"
