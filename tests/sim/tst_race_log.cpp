/*
 * Checks the text form of a simulated race, from single log lines to the default race code, the
 * default path and the bytes in the file. The first table builds one RaceEvent per row and
 * compares the line from logLine byte for byte; the later slots run raceLog, appendLogLine and
 * defaultLogPath on fixed input. Lines are built without a line ending, and appendLogLine adds CR
 * LF as it writes. Times go in as integers: the clock in seconds since midnight, results in
 * centiseconds.
 */
#include <QtTest>
#include <string>

#include "platform/cp932_text.h"
#include "sim/race_log.h"
#include "support/temp_wine_prefix.h"

using namespace sokuho;
using namespace sokuho::sim;
using sokuho::test::TempWinePrefix;

// Needed for the ReportKind column below, since test rows are kept as QVariants.
Q_DECLARE_METATYPE(sokuho::ReportKind)

namespace {

// Ends with a slash because logLine puts the script name straight after it. The expected lines
// spell out this base and the race code again, so a change here has to be made there too.
const std::string kSampleBase = "http://127.0.0.1:8080/zefa/";
const std::string kRace = "AL2026121501";

// Copies the bytes without decoding them, so CP932 text compares unchanged, and gives QCOMPARE a
// type whose values it can print when they differ.
QByteArray bytes(const std::string& s) {
    return QByteArray::fromStdString(s);
}

}  // namespace

class TestRaceLog : public QObject {
    Q_OBJECT
private slots:
    // Each kind of line, compared whole with the timing application's own log lines.
    void linesAsTheTimingApplicationWritesThem_data() {
        QTest::addColumn<int>("clock");
        QTest::addColumn<int>("run");
        QTest::addColumn<int>("bib");
        QTest::addColumn<ReportKind>("kind");
        QTest::addColumn<int>("centiseconds");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray head = "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501";
        // The bib is padded to three digits, and this status carries no run suffix, unlike START-1
        // or DNFIN-1; the run shows only in the run field.
        QTest::newRow("next starter")
            << 0 << 1 << 1 << ReportKind::NextStart << 0 << head + "&zek=001&status=NEXTSTN&run=1";
        QTest::newRow("on course")
            << 0 << 1 << 1 << ReportKind::OnCourse << 0 << head + "&zek=001&status=START-1&run=1";
        // The quote is a digit separator: 8177 centiseconds are 81.77 s, or 1:21.77. The st1 and
        // ttime fields are padded with blanks to eight characters, while timeod spells out hours
        // and minutes with zeros.
        QTest::newRow("finish run 1")
            << 10 * 3600 << 1 << 1 << ReportKind::FinishTime << 81'77
            << head +
                   "&zek=001&st1= 1:21.77&st2=&ttime= 1:21.77&fl=F&timeod=00:01:21.77"
                   "&altime=10:00:00.0000&run=1&status=FINISH1";
        QTest::newRow("did not finish run 1") << 0 << 1 << 4 << ReportKind::DidNotFinish << 0
                                              << head + "&zek=004&status=DNFIN-1&run=1";
        // The second run has its own field names (st2, fl2, altime2) and leaves st1 out. Here
        // ttime is the time of this run alone: 6413 centiseconds give 1:04.13 in both fields.
        QTest::newRow("finish run 2")
            << 11 * 3600 << 2 << 1 << ReportKind::FinishTime << 64'13
            << head +
                   "&zek=001&st2= 1:04.13&ttime= 1:04.13&fl2=F&timeod=00:01:04.13"
                   "&altime2=11:00:00.0000&run=2&status=FINISH2";
        QTest::newRow("did not start run 2") << 0 << 2 << 12 << ReportKind::DidNotStart << 0
                                             << head + "&zek=012&status=DNSTT-2&run=2";
        QTest::newRow("disqualified run 2") << 0 << 2 << 7 << ReportKind::Disqualified << 0
                                            << head + "&zek=007&status=DNQRF-2&run=2";
        // Below a minute the minutes and colon give way to blanks, so 59.05 gets three in front.
        // The clock, 32707 s, becomes 9:05:07.0000 with no zero before the hour.
        QTest::newRow("under a minute")
            << 9 * 3600 + 5 * 60 + 7 << 1 << 3 << ReportKind::FinishTime << 59'05
            << head +
                   "&zek=003&st1=   59.05&st2=&ttime=   59.05&fl=F"
                   "&timeod=00:00:59.05&altime=9:05:07.0000&run=1"
                   "&status=FINISH1";
        // 1513 s times 100 plus 40 is 151340 centiseconds; 25:13.40 fills all eight characters, so
        // no blank goes in front.
        QTest::newRow("cross-country, over ten minutes")
            << 10 * 3600 << 1 << 21 << ReportKind::FinishTime << (25 * 60 + 13) * 100 + 40
            << head +
                   "&zek=021&st1=25:13.40&st2=&ttime=25:13.40&fl=F&timeod=00:25:13.40"
                   "&altime=10:00:00.0000&run=1&status=FINISH1";
    }
    void linesAsTheTimingApplicationWritesThem() {
        QFETCH(int, clock);
        QFETCH(int, run);
        QFETCH(int, bib);
        QFETCH(ReportKind, kind);
        QFETCH(int, centiseconds);
        QFETCH(QByteArray, expected);
        // Filled by position: clock, run and bib are all ints, so swapping two of them would still
        // compile.
        const RaceEvent event{clock, run, bib, kind, centiseconds};
        QCOMPARE(bytes(logLine(event, kSampleBase, kRace)), expected);
    }

    void everyLineIsAReportOfTheRaceWithoutSendStamp() {
        const RaceOptions options{Category::Alpine, 25, 7};
        const auto lines = raceLog(options, "http://127.0.0.1/zefa/", kRace);
        QVERIFY(!lines.empty());
        for (const std::string& line : lines) {
            QVERIFY2(
                line.starts_with("http://127.0.0.1/zefa/pravelon.php?tcode=" + kRace + "&zek="),
                line.c_str());
            QVERIFY2(line.find("&send=") == std::string::npos, line.c_str());
            // A line break inside a line would split one report into two once the line is in the
            // file.
            QVERIFY2(line.find_first_of("\r\n") == std::string::npos, line.c_str());
        }
    }

    // Two letters for the category, eight digits for the date and 01 make twelve bytes. The
    // January date shows that month and day keep their leading zeros.
    void defaultRaceCodeHasTheTwelveBytesTheUploaderTakes() {
        QCOMPARE(bytes(defaultRaceCode(Category::Alpine, QDate(2026, 12, 15))),
                 QByteArray("AL2026121501"));
        QCOMPARE(bytes(defaultRaceCode(Category::CrossCountry, QDate(2027, 1, 3))),
                 QByteArray("CC2027010301"));
    }

    // The file gets CP932 bytes and CR LF after every line, each line whole as soon as it is
    // appended, so a reader in between never sees half a line plus a line break.
    void appendsCp932LinesWithCrLf() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("log.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
        // The two Japanese characters become the four bytes 91 AC 95 F1 here, and logLine has to
        // pass them on as they are, without percent-encoding.
        const std::string base = text::cp932("http://127.0.0.1/速報/");
        const RaceEvent event{0, 1, 5, ReportKind::NextStart, 0};
        QVERIFY(appendLogLine(file, logLine(event, base, kRace)));

        // A second handle on the same path while the first is still open sees only what has left
        // the writer's buffer, so this fails if appendLogLine does not flush.
        QFile reader(file.fileName());
        QVERIFY(reader.open(QIODevice::ReadOnly));
        const QByteArray afterOne = reader.readAll();
        QCOMPARE(afterOne, QByteArray("http://127.0.0.1/\x91\xac\x95\xf1/pravelon.php?tcode=" +
                                      bytes(kRace) + "&zek=005&status=NEXTSTN&run=1\r\n"));

        // The reader still stands at the end of the first line, so this readAll returns only the
        // newly added bytes.
        QVERIFY(appendLogLine(file, "second"));
        QCOMPARE(reader.readAll(), QByteArray("second\r\n"));
    }

    // The category travels as an int and is cast back in the test, so Category needs no metatype
    // declaration here.
    void defaultPathIsTodaysWeblogDayFolder_data() {
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("expected");  // a Windows path
        QTest::newRow("alpine") << int(Category::Alpine)
                                << "C:\\ZEFA Apli\\Alpine\\Weblog\\20261215\\demo-090507.txt";
        QTest::newRow("cross-country") << int(Category::CrossCountry)
                                       << "C:\\ZEFA Apli\\Cross\\Weblog\\20261215\\demo-090507.txt";
    }
    void defaultPathIsTodaysWeblogDayFolder() {
        QFETCH(int, category);
        QFETCH(QString, expected);
        TempWinePrefix prefix;
        // Single-digit hour, minute and second show the padding in the file name: 9:05:07 becomes
        // 090507.
        const QDateTime now(QDate(2026, 12, 15), QTime(9, 5, 7));
        // Wherever the drive lies here (in the Wine prefix on Linux); either separator on Windows.
        QCOMPARE(QDir::fromNativeSeparators(defaultLogPath(static_cast<Category>(category), now)),
                 QDir::fromNativeSeparators(prefix.local(expected.toStdString())));
    }
};

QTEST_GUILESS_MAIN(TestRaceLog)
#include "tst_race_log.moc"
