/*
 * Checks two text conversions of an entered time against fixed results. The data function lists
 * one entered text per row with its expanded and compact form, and the test function runs once per
 * row and gives the same input to both conversions. An empty expected text stands for input that
 * has no such form. The two forms have separate length limits, so a row may expect one and not the
 * other. Rows share no state, so their order is free.
 */
#include <QtTest>
#include <string>

#include "reports/time_texts.h"

using namespace sokuho;

class TestTimeTexts : public QObject {
    Q_OBJECT
private slots:
    // Texts of the time field (and a few others) with both results. The compact text may be
    // longer than 8 characters when blanks stand after the leading zeros: the finish report
    // carries it that way.
    void bothForms_data() {
        QTest::addColumn<QByteArray>("entered");
        QTest::addColumn<QByteArray>("expanded");
        QTest::addColumn<QByteArray>("compact");

        // The seven characters take the end of "00:00:00.00", whose first four, "00:0", stay in
        // front. The compact text needs one blank to reach eight.
        QTest::newRow("1:23.45") << QByteArray("1:23.45") << QByteArray("00:01:23.45")
                                 << QByteArray(" 1:23.45");
        QTest::newRow("9:59.99") << QByteArray("9:59.99") << QByteArray("00:09:59.99")
                                 << QByteArray(" 9:59.99");
        QTest::newRow("0:23.45") << QByteArray("0:23.45") << QByteArray("00:00:23.45")
                                 << QByteArray("   23.45");
        QTest::newRow("blank minute")
            << QByteArray(" :23.45") << QByteArray("00:00:23.45") << QByteArray("   23.45");
        QTest::newRow("0:05.12") << QByteArray("0:05.12") << QByteArray("00:00:05.12")
                                 << QByteArray("    5.12");
        QTest::newRow("0:00.12") << QByteArray("0:00.12") << QByteArray("00:00:00.12")
                                 << QByteArray("     .12");
        QTest::newRow("0:00.00") << QByteArray("0:00.00") << QByteArray("00:00:00.00")
                                 << QByteArray("     .00");
        // The blank before the 5 is kept: four blanks would bring "5.12" to eight characters, and
        // the kept one makes nine.
        QTest::newRow("blank ten seconds keeps its blank")
            << QByteArray(" : 5.12") << QByteArray("00:00: 5.12") << QByteArray("     5.12");
        // Outer blanks go first, which leaves the four characters ":  ." behind seven of the zero
        // pattern.
        QTest::newRow("empty time field")
            << QByteArray(" :  .  ") << QByteArray("00:00:0:  .") << QByteArray("         .");
        QTest::newRow("empty") << QByteArray("") << QByteArray("") << QByteArray("");
        QTest::newRow("only blanks and controls")
            << QByteArray(" \t\r\n ") << QByteArray("") << QByteArray("");
        QTest::newRow("full length")
            << QByteArray("12:34:56.78") << QByteArray("12:34:56.78") << QByteArray("");
        QTest::newRow("one too long")
            << QByteArray("112:34:56.78") << QByteArray("") << QByteArray("");
        QTest::newRow("eight zeros then 123")
            << QByteArray("00000000123") << QByteArray("00000000123") << QByteArray("     123");
        // Sixteen characters are too many to expand, but the compact form counts what is left
        // after the zeros, here three.
        QTest::newRow("long input short after zeros")
            << QByteArray("0000000000000123") << QByteArray("") << QByteArray("     123");
        // Nothing is left after the zero, so the compact text is empty; "0:00.00" still has its
        // ".00".
        QTest::newRow("single zero")
            << QByteArray("0") << QByteArray("00:00:00.00") << QByteArray("");
        QTest::newRow("single digit")
            << QByteArray("7") << QByteArray("00:00:00.07") << QByteArray("       7");
        QTest::newRow("blanks around")
            << QByteArray("  1:23.45 ") << QByteArray("00:01:23.45") << QByteArray(" 1:23.45");
        QTest::newRow("shape not examined")
            << QByteArray("abcde") << QByteArray("00:00:abcde") << QByteArray("   abcde");
        QTest::newRow("seven left after zeros")
            << QByteArray("0:1234567") << QByteArray("000:1234567") << QByteArray(" 1234567");
        // Eight characters left are already too many for the compact form, which takes at most
        // seven.
        QTest::newRow("eight left after zeros")
            << QByteArray("0:12345678") << QByteArray("00:12345678") << QByteArray("");
    }
    void bothForms() {
        QFETCH(QByteArray, entered);
        QFETCH(QByteArray, expanded);
        QFETCH(QByteArray, compact);
        const std::string in = entered.toStdString();
        QCOMPARE(QByteArray::fromStdString(ExpandTimeText(in)), expanded);
        QCOMPARE(QByteArray::fromStdString(CompactTimeText(in)), compact);
    }
};

QTEST_GUILESS_MAIN(TestTimeTexts)
#include "tst_time_texts.moc"
