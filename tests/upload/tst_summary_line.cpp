// The result panel's line, cut out of a log line by fixed keys.

#include <QtTest>

#include "platform/cp932_text.h"
#include "upload/summary_line.h"

using namespace sokuho;

// Feeds raw log lines to summaryLine and checks the text it returns, or that it returns nothing.
// Qt Test calls summary_data first to fill the table, then summary once per row. Those rows are
// compared after decoding to Unicode, so labelsAreCp932 separately pins the encoded bytes.
class TestSummaryLine : public QObject {
    Q_OBJECT
private slots:
    void summary_data();
    void summary();
    void labelsAreCp932();
};

void TestSummaryLine::summary_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("hasSummary");
    QTest::addColumn<QString>("expected");

    const QByteArray base = "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501";
    // Of the two blanks before 1:21.77, one belongs to the label and one to the st1 value, which
    // is kept unstripped.
    QTest::newRow("first run, empty second-run value")
        << base + "&zek=001&st1= 1:21.77&st2=&ttime= 1:21.77&fl=F&run=1&status=FINISH1" << true
        << QStringLiteral("ビブナンバー 001  １本目タイム  1:21.77 ");
    QTest::newRow("second run replaces the first-run time")
        << base + "&zek=012&st1= 1:21.77&st2= 1:04.13&ttime= 2:25.90&run=2" << true
        << QStringLiteral("ビブナンバー 012  ２本目タイム  1:04.13 ");
    QTest::newRow("second-run line as the timing application writes it")
        << base + "&zek=001&st2= 1:04.13&ttime= 1:04.13&fl2=F&run=2&status=FINISH2" << true
        << QStringLiteral("ビブナンバー 001  ２本目タイム  1:04.13 ");
    QTest::newRow("no times at all: first-run label, empty time")
        << base + "&zek=004&status=DNFIN-1&run=1" << true
        << QStringLiteral("ビブナンバー 004  １本目タイム  ");
    // The label follows the st2 value, not the run key: run=2 still gives the first-run label
    // here.
    QTest::newRow("no st1 and an empty second-run value: no piece of the URL as a time")
        << base + "&zek=007&st2=&ttime=&run=2" << true
        << QStringLiteral("ビブナンバー 007  １本目タイム  ");
    // Without an st2 key even the st1 value stays out: the time is empty although st1 holds
    // 0:59.01.
    QTest::newRow("no st2 key: the first-run time is not taken for a second-run one")
        << base + "&zek=008&st1= 0:59.01&ttime= 0:59.01&run=1" << true
        << QStringLiteral("ビブナンバー 008  １本目タイム  ");
    QTest::newRow("bib cut at three bytes") << base + "&zek=1234&st1=9&st2=&ttime=" << true
                                            << QStringLiteral("ビブナンバー 123  １本目タイム 9 ");
    QTest::newRow("bib at the very end is shorter")
        << base + "&zek=5" << true << QStringLiteral("ビブナンバー 5  １本目タイム  ");
    QTest::newRow("http line without zek is no racer's report")
        << base + "&status=NEXTSTN&run=1" << false << QString();
    // Unlike a http line without zek, an empty line still yields the labels, with bib and time
    // empty.
    QTest::newRow("empty line") << QByteArray() << true
                                << QStringLiteral("ビブナンバー   １本目タイム  ");
}

void TestSummaryLine::summary() {
    QFETCH(QByteArray, line);
    QFETCH(bool, hasSummary);
    QFETCH(QString, expected);
    const std::optional<std::string> out =
        summaryLine(std::string_view(line.constData(), static_cast<size_t>(line.size())));
    QCOMPARE(out.has_value(), hasSummary);
    if (out) QCOMPARE(text::toUnicode(*out), expected);
}

void TestSummaryLine::labelsAreCp932() {
    // The panel receives bytes: the full-width digits are two bytes each, the blanks ASCII.
    const auto out = summaryLine("x?zek=001&st1=1&st2=&ttime=");
    // QVERIFY leaves the function on failure, so the dereferences below never meet an empty
    // optional.
    QVERIFY(out);
    QCOMPARE(*out, text::cp932("ビブナンバー 001  １本目タイム 1 "));
    // Literal bytes make this check independent of text::cp932; the third byte, 83, already starts
    // the next character.
    QCOMPARE(out->substr(0, 3), std::string("\x83\x72\x83", 3));  // "ビ" begins 83 72
}

QTEST_GUILESS_MAIN(TestSummaryLine)
#include "tst_summary_line.moc"
