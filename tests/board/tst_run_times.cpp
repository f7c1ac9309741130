// Which field of a finish holds the run's own time, how it is shown, and how a second run's
// total is made, whichever of the fields the sender filled.

#include <QtTest>

#include "board/run_times.h"

using namespace sokuho::board;

// The _data slots fill a table, and Qt Test then calls the slot of the same name without the
// suffix once for each row.
class TstRunTimes : public QObject {
    Q_OBJECT
private slots:
    void ownTime_data();
    void ownTime();
    void secondRunTotal_data();
    void secondRunTotal();
};

void TstRunTimes::ownTime_data() {
    QTest::addColumn<int>("run");
    QTest::addColumn<QString>("st1");
    QTest::addColumn<QString>("st2");
    QTest::addColumn<QString>("ttime");
    QTest::addColumn<QString>("shown");
    // The column is qlonglong, so the numbers below carry the LL suffix; a plain int would not
    // match the declared type.
    QTest::addColumn<qlonglong>("ms");  // -1: unreadable

    // Both fields are filled and differ, so the row shows which one is taken: 1:21.77 is 60,000 +
    // 21,770 = 81,770 ms, not the 81,700 of st1.
    QTest::newRow("first run: ttime") << 1 << " 1:21.70"
                                      << ""
                                      << " 1:21.77"
                                      << "1:21.77" << 81770LL;
    // A field of spaces counts as blank, not as unreadable, and only a blank one lets st1 step in.
    QTest::newRow("first run: st1 when ttime is blank") << 1 << " 1:21.70"
                                                        << ""
                                                        << "   "
                                                        << "1:21.70" << 81700LL;
    QTest::newRow("first run: st2 is not its time") << 1 << ""
                                                    << "   59.00"
                                                    << ""
                                                    << "" << -1LL;
    // The text that was sent is shown without its outer spaces and has no milliseconds. Taking st1
    // here would hide that the sender's time could not be read.
    QTest::newRow("first run: an unreadable ttime is not replaced by st1") << 1 << " 1:21.70"
                                                                           << ""
                                                                           << " x.1 "
                                                                           << "x.1" << -1LL;
    // st2 comes first in the second run because ttime may hold the total of both runs, as the
    // 2:25.90 does here.
    QTest::newRow("second run: st2") << 2 << ""
                                     << " 1:04.13"
                                     << " 2:25.90"
                                     << "1:04.13" << 64130LL;
    QTest::newRow("second run: ttime when st2 is blank") << 2 << ""
                                                         << ""
                                                         << " 1:04.13"
                                                         << "1:04.13" << 64130LL;
    QTest::newRow("second run: st1 is not its time") << 2 << "   59.00"
                                                     << ""
                                                     << ""
                                                     << "" << -1LL;
    // The lone point makes st2 not blank, so it is taken as an unreadable time and is shown
    // trimmed to ".".
    QTest::newRow("second run: the empty time field shows what is left of it") << 2 << ""
                                                                               << "        ."
                                                                               << "        ."
                                                                               << "." << -1LL;
    // Three decimals are read in full: 59.123 becomes 59,123 ms and is not cut to hundredths.
    QTest::newRow("thousandths kept") << 1 << ""
                                      << ""
                                      << "59.123"
                                      << "59.123" << 59123LL;
}

void TstRunTimes::ownTime() {
    QFETCH(int, run);
    QFETCH(QString, st1);
    QFETCH(QString, st2);
    QFETCH(QString, ttime);
    QFETCH(QString, shown);
    QFETCH(qlonglong, ms);
    // The fields are passed in the order st1, st2, ttime. All three are strings, so swapping two
    // of them would still compile.
    const RunTime time = runTime({st1.toStdString(), st2.toStdString(), ttime.toStdString()}, run);
    QCOMPARE(QString::fromStdString(time.text), shown);
    // No row has a negative time, so -1 can stand for a time that could not be read.
    QCOMPARE(time.ms.value_or(-1), ms);
}

void TstRunTimes::secondRunTotal_data() {
    QTest::addColumn<qlonglong>("firstRun");  // -1: no readable first-run time
    QTest::addColumn<QString>("st2");
    QTest::addColumn<QString>("ttime");
    QTest::addColumn<qlonglong>("total");  // -1: none

    // 81,770 + 64,130 = 145,900 ms, which is 2:25.90.
    QTest::newRow("ttime is the run time: the sum") << 81770LL << " 1:04.13"
                                                    << " 1:04.13" << 145900LL;
    // The sum is made from st2 and not from ttime. Adding ttime here would count the first run
    // twice: 81,770 + 145,900 = 227,670.
    QTest::newRow("ttime is already the total: the same sum") << 81770LL << " 1:04.13"
                                                              << " 2:25.90" << 145900LL;
    QTest::newRow("no first-run time: ttime as sent") << -1LL << " 1:04.13"
                                                      << " 2:25.90" << 145900LL;
    // Without a run time in st2 there is nothing to add, so ttime is the total as it stands, even
    // though a first-run time is known.
    QTest::newRow("st2 blank: ttime as sent") << 81770LL << ""
                                              << " 1:04.13" << 64130LL;
    QTest::newRow("st2 unreadable: ttime as sent") << 81770LL << "x"
                                                   << " 2:25.90" << 145900LL;
    QTest::newRow("nothing readable") << -1LL << "x"
                                      << "y" << -1LL;
}

void TstRunTimes::secondRunTotal() {
    QFETCH(qlonglong, firstRun);
    QFETCH(QString, st2);
    QFETCH(QString, ttime);
    QFETCH(qlonglong, total);
    const auto first = firstRun < 0 ? std::nullopt : std::optional<long long>(firstRun);
    // The qualified name is needed because the test slot of the same name hides the free function
    // inside this class. st1 is left empty, as the total is made from st2 and ttime.
    const auto got = sokuho::board::secondRunTotal(
        first, {std::string(), st2.toStdString(), ttime.toStdString()});
    QCOMPARE(got.value_or(-1), total);
}

QTEST_GUILESS_MAIN(TstRunTimes)
#include "tst_run_times.moc"
