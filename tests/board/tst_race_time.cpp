// Race times in the forms the timing application and the manual reports write, and the texts
// the page shows for times and gaps.

#include <QtTest>

#include "board/race_time.h"

using namespace sokuho::board;

// Two tables drive the two directions: reads() parses text into milliseconds, shows() formats
// milliseconds as a time and as a gap. The two are not exact inverses, since several spellings
// read as the same time and a gap of zero is shown as nothing.
class TstRaceTime : public QObject {
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void shows_data();
    void shows();
};

void TstRaceTime::reads_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qlonglong>("ms");  // -1: unreadable
    // One minute and 21.77 seconds: 60000 + 21770 = 81770. The long form further down must give
    // the same number.
    QTest::newRow("compact m:ss.ff") << QByteArray(" 1:21.77") << 81770LL;
    QTest::newRow("compact ss.ff") << QByteArray("   23.45") << 23450LL;
    QTest::newRow("compact s.ff") << QByteArray("    5.12") << 5120LL;
    QTest::newRow("compact .ff") << QByteArray("     .12") << 120LL;
    QTest::newRow("long hh:mm:ss.ff") << QByteArray("00:01:21.77") << 81770LL;
    // 3600000 + 120000 + 3000 + 400: a single fraction digit counts tenths, not milliseconds.
    QTest::newRow("hours") << QByteArray("1:02:03.4") << 3723400LL;
    QTest::newRow("thousandths") << QByteArray("59.123") << 59123LL;
    // Seconds may pass 59 when no minutes stand before them; "1:60.00" below is refused.
    QTest::newRow("whole seconds") << QByteArray("75") << 75000LL;
    QTest::newRow("trailing blank") << QByteArray("1:00.00 ") << 60000LL;
    // Zero is a time that was read, and has to stay distinct from an unreadable one.
    QTest::newRow("zero") << QByteArray("0:00.00") << 0LL;
    QTest::newRow("empty") << QByteArray("") << -1LL;
    QTest::newRow("blanks") << QByteArray("   ") << -1LL;
    QTest::newRow("empty time field, compact") << QByteArray("         .") << -1LL;
    QTest::newRow("empty time field, long") << QByteArray("00:00:0:  .") << -1LL;
    // Blanks are accepted around a time, as in " 1:21.77" and "1:00.00 ", but not between its
    // fields.
    QTest::newRow("blank inside") << QByteArray("00:00: 5.12") << -1LL;
    QTest::newRow("seconds 60 after minutes") << QByteArray("1:60.00") << -1LL;
    QTest::newRow("one-digit seconds after minutes") << QByteArray("1:5.00") << -1LL;
    QTest::newRow("four fraction digits") << QByteArray("1.2345") << -1LL;
    QTest::newRow("four fields") << QByteArray("1:00:00:00") << -1LL;
    QTest::newRow("letters") << QByteArray("DNF") << -1LL;
    QTest::newRow("sign") << QByteArray("-1.00") << -1LL;
    QTest::newRow("dot only") << QByteArray(".") << -1LL;
    QTest::newRow("empty minutes") << QByteArray(":21.77") << -1LL;
    QTest::newRow("too long") << QByteArray("00000000000000001.00") << -1LL;
    // The largest value here: 9999 h is 35996400000 ms, and 59:59.999 adds 3599999. It does not
    // fit in 32 bits, hence qlonglong for the column.
    QTest::newRow("four leading digits") << QByteArray("9999:59:59.999") << 35999999999LL;
    // Digits alone would otherwise read as whole seconds, as "75" does; the limit on leading
    // digits is what refuses this one.
    QTest::newRow("five leading digits: seconds of a race code")
        << QByteArray("1212026121501") << -1LL;
}

void TstRaceTime::reads() {
    QFETCH(QByteArray, text);
    QFETCH(qlonglong, ms);
    const auto got = parseRaceTime(text.toStdString());
    // -1 can stand for "no value" because a text with a minus sign is refused and so cannot parse
    // to it.
    QCOMPARE(got.value_or(-1), ms);
}

void TstRaceTime::shows_data() {
    QTest::addColumn<qlonglong>("ms");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("behind");
    QTest::newRow("under a minute") << 59120LL << "59.12"
                                    << "+59.12";
    QTest::newRow("a gap of 0.35") << 350LL << "0.35"
                                   << "+0.35";
    // 62100 ms is one minute and 2.1 s: the seconds are padded to two digits after a minute, and
    // the fraction has at least two.
    QTest::newRow("over a minute") << 62100LL << "1:02.10"
                                   << "+1:02.10";
    QTest::newRow("over an hour") << 3723450LL << "1:02:03.45"
                                  << "+1:02:03.45";
    // A third fraction digit appears when the milliseconds need it: 1234 gives 1.234, while 59120
    // gives 59.12.
    QTest::newRow("thousandths kept") << 1234LL << "1.234"
                                      << "+1.234";
    // The time is still written out, but the gap is empty, so leaders and ties show no "+0.00".
    QTest::newRow("no gap") << 0LL << "0.00"
                            << "";
}

void TstRaceTime::shows() {
    QFETCH(qlonglong, ms);
    QFETCH(QString, time);
    QFETCH(QString, behind);
    QCOMPARE(QString::fromStdString(formatRaceTime(ms)), time);
    QCOMPARE(QString::fromStdString(formatBehind(ms)), behind);
}

QTEST_GUILESS_MAIN(TstRaceTime)
#include "tst_race_time.moc"
