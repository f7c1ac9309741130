/*
 * Checks the rules a planned race has to keep, such as complete stories, time order and start
 * order, instead of comparing it with a stored list of events. The tests call planRace with a
 * category, a field size and a seed. They read the flat event list directly where clock, times or
 * start order matter, and through tally where the reports of one bib matter. The grouped form
 * keeps the order of a bib's reports but drops clocks and times.
 */
#include <QtTest>
#include <map>
#include <set>
#include <vector>

#include "sim/race_plan.h"

using namespace sokuho;
using namespace sokuho::sim;

namespace {

struct RunTally {
    std::map<int, std::vector<ReportKind>> byBib;  // each bib's reports in log order
    // Counts reports, not racers: a disqualified racer adds one to FinishTime and one to
    // Disqualified.
    int count(ReportKind kind) const {
        int n = 0;
        for (const auto& [bib, kinds] : byBib)
            for (ReportKind k : kinds) n += k == kind;
        return n;
    }
};

std::map<int, RunTally> tally(const std::vector<RaceEvent>& events) {
    std::map<int, RunTally> runs;
    // The map entries appear with the first event of a run or bib, so a run without events is
    // absent and at() on it throws. Appending in log order is what lets the story check compare
    // sequences.
    for (const RaceEvent& e : events) runs[e.run].byBib[e.bib].push_back(e.kind);
    return runs;
}

// Relies on the story order, where the outcome of a started run is at index 2 and a
// disqualification can only follow a time at index 3. A racer who did not start has two reports
// and fails the size check before any indexing.
bool finished(const std::vector<ReportKind>& kinds) {
    return kinds.size() >= 3 && kinds[2] == ReportKind::FinishTime &&
           (kinds.size() == 3 || kinds[3] != ReportKind::Disqualified);
}

}  // namespace

class TestRacePlan : public QObject {
    Q_OBJECT
private slots:
    // Every racer's story in a run is one of the four the timing desk writes, in this order.
    void eachRacerHasAWholeStoryPerRun_data() {
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("racers");
        QTest::addColumn<uint>("seed");
        QTest::addColumn<int>("runs");
        QTest::newRow("alpine 20") << int(Category::Alpine) << 20 << 1u << 2;
        // Two runs from one racer means that bib 1 has to finish the first run; otherwise the
        // second would have no events and be missing from the tally.
        QTest::newRow("alpine 1") << int(Category::Alpine) << 1 << 3u << 2;
        QTest::newRow("alpine 300") << int(Category::Alpine) << 300 << 9u << 2;
        QTest::newRow("cross-country 40") << int(Category::CrossCountry) << 40 << 5u << 1;
    }
    void eachRacerHasAWholeStoryPerRun() {
        QFETCH(int, category);
        QFETCH(int, racers);
        QFETCH(uint, seed);
        QFETCH(int, runs);
        const auto events = planRace({static_cast<Category>(category), racers, seed});
        const auto byRun = tally(events);
        QCOMPARE(int(byRun.size()), runs);
        // Racers who do not start count here too, because their story also opens with NextStart.
        QCOMPARE(int(byRun.at(1).byBib.size()), racers);
        using K = ReportKind;
        // Whole sequences are looked up, so a missing, repeated or swapped report fails just like
        // an unknown one.
        const std::set<std::vector<K>> stories = {
            {K::NextStart, K::DidNotStart},
            {K::NextStart, K::OnCourse, K::DidNotFinish},
            {K::NextStart, K::OnCourse, K::FinishTime},
            {K::NextStart, K::OnCourse, K::FinishTime, K::Disqualified},
        };
        for (const auto& [run, t] : byRun)
            for (const auto& [bib, kinds] : t.byBib)
                QVERIFY2(stories.count(kinds),
                         qPrintable(QStringLiteral("run %1 bib %2").arg(run).arg(bib)));
        if (runs == 2) {
            // The second run is for the finishers of the first, no one else.
            std::set<int> expected;
            for (const auto& [bib, kinds] : byRun.at(1).byBib)
                if (finished(kinds)) expected.insert(bib);
            std::set<int> started;
            for (const auto& [bib, kinds] : byRun.at(2).byBib) started.insert(bib);
            // Comparing the sets catches both a finisher left out of the second run and a starter
            // who should not be in it.
            QCOMPARE(started, expected);
        }
    }

    void theLogIsInTimeOrderAndRunsDoNotOverlap() {
        const auto events = planRace({Category::Alpine, 300, 4});
        int lastRun1 = 0;
        // Equal clocks are allowed; only a step back in time fails.
        for (std::size_t i = 1; i < events.size(); ++i)
            QVERIFY(events[i - 1].clock <= events[i].clock);
        for (const RaceEvent& e : events)
            if (e.run == 1) lastRun1 = std::max(lastRun1, e.clock);
        // Strictly later than every report of the first run, disqualifications included.
        for (const RaceEvent& e : events)
            if (e.run == 2) QVERIFY(e.clock > lastRun1);
        // With the order checked above, the last event has the latest clock, so this one test
        // keeps the whole race before midnight.
        QVERIFY(events.back().clock < 24 * 3600);
    }

    void firstRunShowsEveryWayOut() {
        for (uint seed : {1u, 2u, 3u, 42u}) {
            // Four is a tight field: one racer each for the three ways out leaves a single racer
            // with a standing time.
            const auto runs = tally(planRace({Category::Alpine, 4, seed}));
            const RunTally& run1 = runs.at(1);
            QCOMPARE(run1.count(ReportKind::DidNotStart), 1);
            QCOMPARE(run1.count(ReportKind::DidNotFinish), 1);
            QCOMPARE(run1.count(ReportKind::Disqualified), 1);
            // The first starter always runs, so the page has a leader from the first finish on.
            QCOMPARE(run1.byBib.at(1).at(1), ReportKind::OnCourse);
        }
    }

    void secondRunStartsInReverseOrderOfTheBestThirty() {
        const auto events = planRace({Category::Alpine, 40, 11});
        std::map<int, int> run1Time;
        std::set<int> disqualified;
        std::vector<int> run2Order;
        for (const RaceEvent& e : events) {
            // A disqualified racer's time is stored too, as it is reported before the
            // disqualification. The lookup with at() below throws if a second-run starter has no
            // first-run time.
            if (e.run == 1 && e.kind == ReportKind::FinishTime) run1Time[e.bib] = e.centiseconds;
            if (e.run == 1 && e.kind == ReportKind::Disqualified) disqualified.insert(e.bib);
            if (e.run == 2 && e.kind == ReportKind::NextStart) run2Order.push_back(e.bib);
        }
        std::vector<int> times;
        for (int bib : run2Order) times.push_back(run1Time.at(bib));
        // Guards the indexing below, which reads up to times[30]; the field of 40 leaves room for
        // racers who drop out.
        QVERIFY(run2Order.size() > 30);
        // Within the first thirty starters times may only fall or stay equal, so the fastest of
        // them goes last, at index 29.
        for (std::size_t i = 1; i < 30; ++i) QVERIFY(times[i - 1] >= times[i]);
        // Starts at 31 so that the first pair is 30 and 31: the remaining starters go from faster
        // to slower.
        for (std::size_t i = 31; i < times.size(); ++i) QVERIFY(times[i - 1] <= times[i]);
        QVERIFY(times[29] <= times[30]);
    }

    void aSeedGivesTheSameRaceAndAnotherSeedAnother() {
        auto same = [](const std::vector<RaceEvent>& a, const std::vector<RaceEvent>& b) {
            // Has to come first, since the loop indexes b by the size of a.
            if (a.size() != b.size()) return false;
            for (std::size_t i = 0; i < a.size(); ++i)
                if (a[i].clock != b[i].clock || a[i].run != b[i].run || a[i].bib != b[i].bib ||
                    a[i].kind != b[i].kind || a[i].centiseconds != b[i].centiseconds)
                    return false;
            return true;
        };
        QVERIFY(same(planRace({Category::Alpine, 30, 77}), planRace({Category::Alpine, 30, 77})));
        QVERIFY(!same(planRace({Category::Alpine, 30, 77}), planRace({Category::Alpine, 30, 78})));
    }

    void refusesAFieldOutsideTheRange() {
        // Zero and kMostRacers + 1 are the nearest values outside the allowed range, one at each
        // end.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, planRace({Category::Alpine, 0, 1}));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 planRace({Category::Alpine, kMostRacers + 1, 1}));
    }
};

QTEST_GUILESS_MAIN(TestRacePlan)
#include "tst_race_plan.moc"
