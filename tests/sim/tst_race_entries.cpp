// The simulated race's start list: the same for the same seed, named after the log beside it.
// That the board reads it back is tst_race_entries_board.

#include <QtTest>

#include "sim/race_entries.h"

using namespace sokuho::sim;

class TestRaceEntries : public QObject {
    Q_OBJECT
private slots:
    void theSeedDecides() {
        const std::string a = startListCsv(raceEntries({Category::Alpine, 40, 5}));
        QCOMPARE(startListCsv(raceEntries({Category::Alpine, 40, 5})), a);
        QVERIFY(startListCsv(raceEntries({Category::Alpine, 40, 6})) != a);
    }

    void besideTheLog_data() {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("list");
        QTest::newRow("the demo's log") << "/w/Weblog/20261215/demo-101500.txt"
                                        << "/w/Weblog/20261215/demo-101500-startlist.csv";
        QTest::newRow("dots in the folder and the name") << "/a.b/race.log.txt"
                                                         << "/a.b/race.log-startlist.csv";
        QTest::newRow("relative, no suffix") << "race"
                                             << "race-startlist.csv";
    }
    void besideTheLog() {
        QFETCH(QString, log);
        QFETCH(QString, list);
        QCOMPARE(startListPath(log), list);
    }
};

QTEST_GUILESS_MAIN(TestRaceEntries)
#include "tst_race_entries.moc"
