/*
 * Checks the byte helpers pos, copy and trim, and the conversion between Unicode and CP932 in both
 * directions. In the table-driven tests a slot ending in _data fills rows, and the slot of the
 * same name then runs once for each row, fetching the columns by the names given there. The
 * helpers work on std::string, so values are converted at the call and results come back to
 * QByteArray for comparing. The class has no members, so no slot depends on another having run.
 */
#include <QtTest>

#include "platform/cp932_text.h"

using namespace sokuho;

class TestCp932Text : public QObject {
    Q_OBJECT
private slots:
    // Positions count from 1 and 0 means not found: in "a?tcode=X" two bytes stand before the
    // needle, so the result is 3.
    void pos_data() {
        QTest::addColumn<QByteArray>("needle");
        QTest::addColumn<QByteArray>("hay");
        QTest::addColumn<int>("expected");
        QTest::newRow("at start") << QByteArray("http") << QByteArray("http://a") << 1;
        QTest::newRow("first of two") << QByteArray("run=") << QByteArray("run=1&run=2") << 1;
        QTest::newRow("inside") << QByteArray("tcode=") << QByteArray("a?tcode=X") << 3;
        QTest::newRow("absent") << QByteArray("zek=") << QByteArray("a?tcode=X") << 0;
        QTest::newRow("case-sensitive") << QByteArray("TCODE=") << QByteArray("tcode=") << 0;
        // Unlike std::string::find, which finds an empty needle at the start, this reports it as
        // absent.
        QTest::newRow("empty needle") << QByteArray("") << QByteArray("abc") << 0;
        QTest::newRow("empty hay") << QByteArray("a") << QByteArray("") << 0;
        // Byte-wise: the second byte of a double-byte character can match an ASCII needle.
        QTest::newRow("byte-wise") << QByteArray("\\") << QByteArray("\x95\x5C") << 2;
    }
    void pos() {
        QFETCH(QByteArray, needle);
        QFETCH(QByteArray, hay);
        QFETCH(int, expected);
        QCOMPARE(text::pos(needle.toStdString(), hay.toStdString()), expected);
    }

    // The start counts from 1 as in pos, so start 2 with count 3 takes "bcd".
    void copy_data() {
        QTest::addColumn<qlonglong>("start");
        QTest::addColumn<qlonglong>("count");
        QTest::addColumn<QByteArray>("expected");
        // Source "abcdef".
        QTest::newRow("middle") << 2LL << 3LL << QByteArray("bcd");
        // A start below 1 is moved to 1 and the count is kept whole: -5 with count 2 gives "ab",
        // not a range that ends before the text.
        QTest::newRow("start below 1") << -5LL << 2LL << QByteArray("ab");
        QTest::newRow("start 0") << 0LL << 3LL << QByteArray("abc");
        // The text has six bytes, so 7 is the first position behind it.
        QTest::newRow("past end") << 7LL << 3LL << QByteArray();
        QTest::newRow("last") << 6LL << 9LL << QByteArray("f");
        QTest::newRow("count zero") << 2LL << 0LL << QByteArray();
        QTest::newRow("count negative") << 2LL << -4LL << QByteArray();
        // 2^40 does not fit in 32 bits; narrowed to that width it would become 0 and the result
        // would be empty. The count has to stay 64 bits wide until it is cut to what is left of
        // the text.
        QTest::newRow("huge count") << 1LL << (1LL << 40) << QByteArray("abcdef");
    }
    void copy() {
        QFETCH(qlonglong, start);
        QFETCH(qlonglong, count);
        QFETCH(QByteArray, expected);
        QCOMPARE(QByteArray::fromStdString(text::copy("abcdef", start, count)), expected);
    }

    void trim_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("blanks") << QByteArray("  a b  ") << QByteArray("a b");
        QTest::newRow("controls") << QByteArray("\t\r\n\x01x\x1f\x20") << QByteArray("x");
        // The length is given because the constructor would otherwise stop at the first NUL and
        // the row would test an empty input.
        QTest::newRow("nul") << QByteArray("\0a\0", 3) << QByteArray("a");
        QTest::newRow("all blank") << QByteArray(" \t ") << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
        // A full-width blank (0x81 0x40) is no ASCII blank.
        QTest::newRow("full-width blank")
            << QByteArray("\x81\x40x\x81\x40") << QByteArray("\x81\x40x\x81\x40");
    }
    void trim() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(QByteArray::fromStdString(text::trim(input.toStdString())), expected);
    }

    // A row with empty cp932 bytes checks the way there and back only, not the exact encoding.
    void roundTrip_data() {
        QTest::addColumn<QString>("unicode");
        QTest::addColumn<QByteArray>("cp932");
        QTest::newRow("ascii") << QStringLiteral("abc 123") << QByteArray("abc 123");
        // Backslash and tilde stay themselves in CP932 (not yen sign and overline).
        QTest::newRow("ascii symbols and controls")
            << QStringLiteral("C:\\a~b\t\x7f") << QByteArray("C:\\a~b\t\x7f");
        QTest::newRow("ascii around japanese") << QString::fromUtf8("C:\\大回転~.txt")
                                               << QByteArray("C:\\\x91\xE5\x89\xF1\x93\x5D~.txt");
        QTest::newRow("wave dash") << QStringLiteral("～") << QByteArray("\x81\x60");
        QTest::newRow("full-width blank") << QStringLiteral("　") << QByteArray("\x81\x40");
        // These texts are sent to the other side as CP932, so each of their characters must exist
        // there.
        const char* fixed[] = {
            "前走１番準備完了", "前走１番スタート", "前走が滑走中",     "スタートNo.１ 準備完了",
            "レース実行中",     "１本目レース終了", "２本目レース終了", "取消"};
        for (const char* f : fixed) {
            const QString u = QString::fromUtf8(f);
            QTest::newRow(f) << u << QByteArray();
        }
    }
    void roundTrip() {
        QFETCH(QString, unicode);
        QFETCH(QByteArray, cp932);
        const std::string bytes = text::fromUnicode(unicode);
        if (!cp932.isEmpty()) QCOMPARE(QByteArray::fromStdString(bytes), cp932);
        // A "?" stands for a character CP932 lacks. No row contains one itself and no second byte
        // of a CP932 code is 0x3F, so finding it means a character was lost.
        QVERIFY(bytes.find('?') == std::string::npos);
        QCOMPARE(text::toUnicode(bytes), unicode);
    }

    void knownBytes() {
        // "取消" in CP932, and the inner ASCII space of the fixed text kept as 0x20.
        QCOMPARE(QByteArray::fromStdString(text::cp932("取消")), QByteArray("\x8E\xE6\x8F\xC1"));
        const std::string s = text::cp932("スタートNo.１ 準備完了");
        // Four katakana take 8 bytes, "No." takes 3 and the full-width digit 2, which puts the
        // blank at byte 14.
        QCOMPARE(text::pos(" ", s), 14);
    }

    void lackingCharactersBecomeQuestionMarks() {
        // The emoji is two QChars in UTF-16 but one character, so it must give a single "?".
        QCOMPARE(QByteArray::fromStdString(text::fromUnicode(QStringLiteral("a😀b€c"))),
                 QByteArray("a?b?c"));
    }

    // The literal is split after 0x81 because b is a hex digit and would be read as part of the
    // escape.
    void invalidBytesDoNotStopTheConversion() {
        // A lone lead byte in the middle and at the end.
        const QString u =
            text::toUnicode(std::string("a\x81"
                                        "b\x82",
                                        4));
        QVERIFY(u.startsWith(QLatin1Char('a')));
        QVERIFY(u.contains(QChar(0xFFFD)));
        // The bytes 0x81 0x62 also form a valid double-byte code, so the b may be taken as its
        // second byte. Then the a, that one character and the U+FFFD for the final 0x82 make three
        // characters, which the size check accepts.
        QVERIFY(u.contains(QLatin1Char('b')) || u.size() >= 3);
    }

    void aBrokenTextLeavesNothingForTheNext() {
        // The converters live on between calls: a text cut after a lead byte must not carry
        // that byte into the next conversion.
        QCOMPARE(text::toUnicode("\x82"), QString(QChar(0xFFFD)));
        // A 0x82 left over from the call before would pair with the first byte here and leave 0x9F
        // on its own.
        QCOMPARE(text::toUnicode("\x82\x9F"), QStringLiteral("ぁ"));
        // The same for the other direction: a conversion that met a lacking character is followed
        // by a plain one, which must come out without any remainder.
        QCOMPARE(QByteArray::fromStdString(text::fromUnicode(QStringLiteral("ぁ😀"))),
                 QByteArray("\x82\x9F?"));
        QCOMPARE(QByteArray::fromStdString(text::fromUnicode(QStringLiteral("ぁ"))),
                 QByteArray("\x82\x9F"));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestCp932Text)
#include "tst_cp932_text.moc"
