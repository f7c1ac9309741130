/*
 * Checks the functions that turn a race code, bib, run and times into report URLs, as plain text
 * in and text out, with no page, clock or navigator. The small pieces come first, bibText and
 * runText, then the status and finish URLs that are built with them, then race designation and
 * direct sends. Times are passed in as ready texts, so the expected strings are fixed. Parameter
 * order, blanks and empty values are compared byte by byte, so a change to any of them shows up
 * here.
 */
#include <QtTest>
#include <climits>
#include <string>

#include "platform/cp932_text.h"
#include "reports/report_urls.h"
#include "reports/time_texts.h"

using namespace sokuho;

// Lets the data tables carry a ReportKind through addColumn and QFETCH. The macro specialises a
// template of Qt's at global scope, so it has to stay outside the namespaces.
Q_DECLARE_METATYPE(sokuho::ReportKind)

namespace {

const std::string kBase = "http://127.0.0.1/zefa/";
const std::string kRace = "AL2026121501";

// Copies the bytes without any text conversion, which matters for the row in CP932, and gives
// QCOMPARE a type it can print when the two sides differ.
QByteArray bytes(const std::string& s) {
    return QByteArray::fromStdString(s);
}

}  // namespace

class TestReportUrls : public QObject {
    Q_OBJECT
private slots:
    void bibTexts_data() {
        QTest::addColumn<int>("bib");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("one digit") << 7 << QByteArray("007");
        QTest::newRow("two digits") << 45 << QByteArray("045");
        QTest::newRow("four digits") << 1234 << QByteArray("1234");
        QTest::newRow("zero") << 0 << QByteArray("000");
        // The sign does not count towards the three digits: -5 gives "-005", where a plain %03d
        // would give "-05". In the same way -12 gives "-012", not "-12".
        QTest::newRow("negative, sign on top of three digits") << -5 << QByteArray("-005");
        QTest::newRow("negative two digits") << -12 << QByteArray("-012");
        QTest::newRow("negative long") << -1234 << QByteArray("-1234");
        QTest::newRow("largest") << INT_MAX << QByteArray("2147483647");
        // The positive value of INT_MIN does not fit in an int, so code that splits off the sign
        // by negating the int would overflow on this row.
        QTest::newRow("smallest") << INT_MIN << QByteArray("-2147483648");
    }
    void bibTexts() {
        QFETCH(int, bib);
        QFETCH(QByteArray, expected);
        QCOMPARE(bytes(bibText(bib)), expected);
    }

    // runText takes the zero-based index of the selection and gives the run number as text. An
    // index of -1, no selection, becomes "0".
    void runTexts() {
        QCOMPARE(bytes(runText(-1)), QByteArray("0"));
        QCOMPARE(bytes(runText(0)), QByteArray("1"));
        QCOMPARE(bytes(runText(1)), QByteArray("2"));
    }

    void statusReports_data() {
        QTest::addColumn<ReportKind>("kind");
        QTest::addColumn<int>("bib");
        QTest::addColumn<int>("runIndex");
        QTest::addColumn<QByteArray>("raceCode");
        QTest::addColumn<QByteArray>("query");  // after "pravelon.php?"
        const QByteArray race = bytes(kRace);
        // NEXTSTN is the one status code here without a run suffix; the others end in a hyphen and
        // the same number that the run parameter carries, as in DNQRF-2 with run=2.
        QTest::newRow("bib 5 next start, run 1")
            << ReportKind::NextStart << 5 << 0 << race
            << "tcode=" + race + "&zek=005&status=NEXTSTN&run=1&send=9:05:07";
        QTest::newRow("bib 12 disqualified, run 2")
            << ReportKind::Disqualified << 12 << 1 << race
            << "tcode=" + race + "&zek=012&status=DNQRF-2&run=2&send=9:05:07";
        QTest::newRow("bib 7 did not finish, run 2")
            << ReportKind::DidNotFinish << 7 << 1 << race
            << "tcode=" + race + "&zek=007&status=DNFIN-2&run=2&send=9:05:07";
        QTest::newRow("did not start, run 1")
            << ReportKind::DidNotStart << 45 << 0 << race
            << "tcode=" + race + "&zek=045&status=DNSTT-1&run=1&send=9:05:07";
        QTest::newRow("on course, run 2")
            << ReportKind::OnCourse << 1234 << 1 << race
            << "tcode=" + race + "&zek=1234&status=START-2&run=2&send=9:05:07";
        // Run text "0" is used in both places, giving DNSTT-0 and run=0. The builder does not
        // refuse it; the check for a selected run is made in sendStatusReport.
        QTest::newRow("no run selected")
            << ReportKind::DidNotStart << 3 << -1 << race
            << "tcode=" + race + "&zek=003&status=DNSTT-0&run=0&send=9:05:07";
        QTest::newRow("empty race code")
            << ReportKind::NextStart << 5 << 0 << QByteArray()
            << QByteArray("tcode=&zek=005&status=NEXTSTN&run=1&send=9:05:07");
        QTest::newRow("negative bib")
            << ReportKind::NextStart << -5 << 0 << race
            << "tcode=" + race + "&zek=-005&status=NEXTSTN&run=1&send=9:05:07";
        // Holding back a report for bib 0 is the business of sendStatusReport, which still needs
        // this URL to show it in the field.
        QTest::newRow("bib 0 is still built")
            << ReportKind::OnCourse << 0 << 0 << race
            << "tcode=" + race + "&zek=000&status=START-1&run=1&send=9:05:07";
        // The CP932 bytes, the blank, the ampersand and the equals sign all arrive in the URL as
        // they were given, with no percent-encoding.
        QTest::newRow("race code unescaped")
            << ReportKind::NextStart << 5 << 0 << QByteArray(text::cp932("速報 &x=1").c_str())
            << QByteArray(text::cp932("tcode=速報 &x=1&zek=005&status=NEXTSTN&run=1&send=9:05:07")
                              .c_str());
    }
    void statusReports() {
        QFETCH(ReportKind, kind);
        QFETCH(int, bib);
        QFETCH(int, runIndex);
        QFETCH(QByteArray, raceCode);
        QFETCH(QByteArray, query);
        QCOMPARE(bytes(statusReportUrl(kBase, raceCode.toStdString(), kind, bib, runText(runIndex),
                                       "9:05:07")),
                 bytes(kBase) + "pravelon.php?" + query);
    }

    // A finish report needs the time in two forms and the finish clock, for which statusReportUrl
    // has no parameters, so this kind is refused with an exception rather than sent incomplete.
    void finishTimeHasItsOwnBuilder() {
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument,
            statusReportUrl(kBase, kRace, ReportKind::FinishTime, 8, "1", "9:05:07"));
    }

    // Two clock readings: the finish clock 9:05:07, the send stamp a second later.
    void finishReports_data() {
        QTest::addColumn<int>("runIndex");
        QTest::addColumn<QByteArray>("timeField");
        QTest::addColumn<QByteArray>("query");  // after "tcode=<race>&zek=008"
        // The field "1:23.45" is used in two forms: filled up with a blank to eight characters for
        // st1 and ttime, and written out as 00:01:23.45 for timeod. The finish clock gets four
        // zero decimals in altime. The first run also sends an empty st2.
        QTest::newRow("run 1") << 0 << QByteArray("1:23.45")
                               << QByteArray(
                                      "&st1= 1:23.45&st2=&ttime= 1:23.45&fl=F&timeod=00:01:23.45"
                                      "&altime=9:05:07.0000&run=1&status=FINISH1&send=9:05:08");
        // The second run sends no st1 at all, and its flag and clock go under names of their own,
        // fl2 and altime2.
        QTest::newRow("run 2") << 1 << QByteArray("1:23.45")
                               << QByteArray(
                                      "&st2= 1:23.45&ttime= 1:23.45&fl2=F&timeod=00:01:23.45"
                                      "&altime2=9:05:07.0000&run=2&status=FINISH2&send=9:05:08");
        // An empty field still holds its colon and point, so the builders get blanks and
        // separators rather than an empty string. The result goes into the URL as it comes out,
        // without an error.
        QTest::newRow("empty time field, run 1")
            << 0 << QByteArray(" :  .  ")
            << QByteArray(
                   "&st1=         .&st2=&ttime=         .&fl=F&timeod=00:00:0:  ."
                   "&altime=9:05:07.0000&run=1&status=FINISH1&send=9:05:08");
        // The run text is "0" here, and what is not "1" takes the second form, which writes run=2
        // and FINISH2 itself. In the short time the leading zeros and the colon turn into blanks:
        // 0:05.12 becomes four blanks and 5.12.
        QTest::newRow("no run selected takes the second form")
            << -1 << QByteArray("0:05.12")
            << QByteArray(
                   "&st2=    5.12&ttime=    5.12&fl2=F&timeod=00:00:05.12"
                   "&altime2=9:05:07.0000&run=2&status=FINISH2&send=9:05:08");
    }
    void finishReports() {
        QFETCH(int, runIndex);
        QFETCH(QByteArray, timeField);
        QFETCH(QByteArray, query);
        const std::string field = timeField.toStdString();
        // The two clock texts differ by a second so that swapping them between altime and send
        // would fail the comparison.
        QCOMPARE(bytes(finishReportUrl(kBase, kRace, 8, runText(runIndex), CompactTimeText(field),
                                       ExpandTimeText(field), "9:05:07", "9:05:08")),
                 bytes(kBase) + "pravelon.php?tcode=" + bytes(kRace) + "&zek=008" + query);
    }

    // The builders take different arguments, so the URLs are already built in the table and the
    // test body only compares them.
    void otherUrls_data() {
        QTest::addColumn<QByteArray>("built");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("race designation")
            << bytes(withSendStamp(raceDesignationUrl(kBase, kRace, runText(1)), "9:05:07"))
            << bytes(kBase + "settaikai.php?tcode=" + kRace + "&run=2&send=9:05:07");
        // Without withSendStamp the designation URL ends after the run; the send parameter is that
        // function's addition.
        QTest::newRow("race designation without run or race code")
            << bytes(raceDesignationUrl(kBase, "", runText(-1)))
            << bytes(kBase + "settaikai.php?tcode=&run=0");
        QTest::newRow("direct send of the field as the file choice filled it")
            << bytes(
                   directSendUrl(kBase + "pravelon.php?tcode=" + kRace + "&zek&tdummy=", "9:05:07"))
            << bytes(kBase + "pravelon.php?tcode=" + kRace + "&zek&tdummy=&tdummy=9:05:07");
        // No base URL is supplied for an empty field: the result is the bare parameter, leading
        // ampersand included.
        QTest::newRow("direct send of an empty field")
            << bytes(directSendUrl("", "9:05:07")) << QByteArray("&tdummy=9:05:07");
    }
    void otherUrls() {
        QFETCH(QByteArray, built);
        QFETCH(QByteArray, expected);
        QCOMPARE(built, expected);
    }
};

QTEST_GUILESS_MAIN(TestReportUrls)
#include "tst_report_urls.moc"
