// Reading and cutting the log, and keeping the raw log view in step with few changes.

#include <QtTest>

#include "platform/cp932_text.h"
#include "support/recording_follower_view.h"
#include "support/temp_wine_prefix.h"
#include "upload/log_lines.h"
#include "upload/raw_log_tracker.h"

using namespace sokuho;
using sokuho::test::RecordingFollowerView;

using Change = RawLogTracker::Change;
// Makes the enum known to Qt's meta type system, so that tracker_data() can have a column of it
// and tracker() can fetch it.
Q_DECLARE_METATYPE(Change)

class TestLogLines : public QObject {
    Q_OBJECT
private slots:
    void split_data();
    void split();
    void splitReusesTheVector();
    void read();
    void holds_data();
    void holds();
    void tracker_data();
    void tracker();
    void trackerFirstUpdateReplaces();
    void wholeCharacter_data();
    void wholeCharacter();
};

// A final break ends the last line and does not open another: "a\nb\n" is two lines. CR followed
// by LF is one break, while LF followed by CR is two with an empty line between them.
void TestLogLines::split_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("one line, no break") << QByteArray("a") << QStringList{"a"};
    QTest::newRow("LF with final break") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("CR with final break") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    QTest::newRow("CRLF with final break") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("CRLF, partial last line")
        << QByteArray("a\r\nb\r\nc") << QStringList{"a", "b", "c"};
    QTest::newRow("mixed breaks") << QByteArray("a\rb\nc\r\nd") << QStringList{"a", "b", "c", "d"};
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
    // Four breaks give four lines. Empty lines have to be kept, since the follower's cursor counts
    // them like the others.
    QTest::newRow("empty lines kept")
        << QByteArray("\r\n\r\na\r\n\r\n") << QStringList{"", "", "a", ""};
    QTest::newRow("only a break") << QByteArray("\r\n") << QStringList{""};
    // The CR alone already ends "b". When the LF arrives it joins that CR, so the number of lines
    // does not change between the two reads.
    QTest::newRow("CR at the very end, LF not yet written")
        << QByteArray("a\r\nb\r") << QStringList{"a", "b"};
    // The second byte of the last character is 0x5C, a backslash in ASCII. The cut must go by CR
    // and LF alone and leave such bytes where they are.
    QTest::newRow("CP932 bytes that look like nothing special")
        << QByteArray("\x83\x72\x83\x75\n\x95\x5c") << QStringList{"ビブ", "表"};
}

void TestLogLines::split() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, lines);
    // The views refer to the bytes of "text", so it has to stay alive and unchanged for as long as
    // they are used.
    const auto got = splitLines(std::string_view(text.constData(), size_t(text.size())));
    QStringList out;
    for (const auto l : got) out << text::toUnicode(l);
    QCOMPARE(out, lines);
    // Views point into the buffer: no line was copied.
    for (const auto l : got)
        QVERIFY(l.empty() || (l.data() >= text.constData() &&
                              l.data() + l.size() <= text.constData() + text.size()));
}

// The overload with an output vector replaces the old content but keeps its memory: four lines,
// then one, with the capacity unchanged. Splitting again at a later tick then needs no new
// allocation unless there are more lines.
void TestLogLines::splitReusesTheVector() {
    std::vector<std::string_view> lines;
    splitLines("a\nb\nc\nd\n", lines);
    QCOMPARE(lines.size(), size_t(4));
    const size_t capacity = lines.capacity();
    splitLines("x\n", lines);
    QCOMPARE(lines.size(), size_t(1));
    QCOMPARE(lines.capacity(), capacity);
}

// An empty log and an unreadable one must stay apart: the first gives an empty array, the second
// gives nullopt. A folder counts as unreadable just like a missing file.
void TestLogLines::read() {
    test::TempWinePrefix prefix;
    const QString file = prefix.writeFile("C:\\log.txt", "a\r\nb\r\n");
    QCOMPARE(readLogFile(file), std::optional<QByteArray>("a\r\nb\r\n"));
    const QString empty = prefix.writeFile("C:\\empty.txt", QByteArray());
    QCOMPARE(readLogFile(empty), std::optional<QByteArray>(QByteArray()));
    QCOMPARE(readLogFile(prefix.local("C:\\missing.txt")), std::nullopt);
    QCOMPARE(readLogFile(prefix.makeFolder("C:\\folder")), std::nullopt);
    // What cannot be read holds nothing, not even an empty log.
    QVERIFY(!logFileHolds(prefix.local("C:\\missing.txt"), QByteArray()));
    QVERIFY(!logFileHolds(prefix.makeFolder("C:\\folder2"), QByteArray()));
}

// Each row pairs the bytes on disk with those expected. Besides changed bytes, files that are
// longer or shorter than expected must fail, also where the part they share is equal.
void TestLogLines::holds_data() {
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("holds");
    // Larger than one piece of the comparison, so that a difference late in the file counts.
    QByteArray big(600'000, 'x');
    for (qsizetype i = 0; i < big.size(); i += 97) big[i] = '\n';
    QByteArray lateChange = big;
    lateChange[big.size() - 1] = 'y';
    QByteArray pieceEdgeChange = big;
    // Index 262144, the first byte after 256 KiB. It held an "x" before, as 262144 is no multiple
    // of 97, so the byte really changes.
    pieceEdgeChange[256 * 1024] = 'y';
    QTest::newRow("the same") << big << big << true;
    QTest::newRow("empty, both") << QByteArray() << QByteArray() << true;
    QTest::newRow("the last byte differs") << lateChange << big << false;
    QTest::newRow("the first byte of a later piece differs") << pieceEdgeChange << big << false;
    // Comparing only as many bytes as are expected would miss the extra one at the end.
    QTest::newRow("the file is longer") << big + "z" << big << false;
    QTest::newRow("the file is shorter") << big.left(big.size() - 1) << big << false;
    QTest::newRow("the file is empty") << QByteArray() << QByteArray("a") << false;
}

void TestLogLines::holds() {
    QFETCH(QByteArray, onDisk);
    QFETCH(QByteArray, expected);
    QFETCH(bool, holds);
    test::TempWinePrefix prefix;
    QCOMPARE(logFileHolds(prefix.writeFile("C:\\log.txt", onDisk), expected), holds);
}

// The text grown at its end is Appended only if the old text is an unchanged beginning of the new
// and can be cut there. Any other change is Replaced, even if the file grew.
void TestLogLines::tracker_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<Change>("change");

    QTest::newRow("same text") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n")
                               << Change::Unchanged;
    const QByteArray shared("a\r\nb\r\n");
    // Both columns share one buffer, as copies of a QByteArray do until one is written to. The row
    // after it has a buffer of its own with the same beginning.
    QTest::newRow("same buffer") << shared << shared << Change::Unchanged;
    QByteArray grownCopy = shared;
    grownCopy += "c\r\n";  // a copy that is written to gets bytes of its own
    QTest::newRow("copy of the same buffer, grown") << shared << grownCopy << Change::Appended;
    QTest::newRow("lines added") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\nc\r\nd")
                                 << Change::Appended;
    QTest::newRow("partial line completed")
        << QByteArray("a\r\nb") << QByteArray("a\r\nbc\r\n") << Change::Appended;
    QTest::newRow("earlier byte rewritten, same size")
        << QByteArray("a\r\nb\r\n") << QByteArray("x\r\nb\r\n") << Change::Replaced;
    QTest::newRow("earlier byte rewritten, grown")
        << QByteArray("a\r\nb\r\n") << QByteArray("x\r\nb\r\nc\r\n") << Change::Replaced;
    QTest::newRow("shrunk") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\n") << Change::Replaced;
    QTest::newRow("emptied") << QByteArray("a\r\n") << QByteArray() << Change::Replaced;
    QTest::newRow("grown from empty") << QByteArray() << QByteArray("a\r\n") << Change::Appended;
    // Converting the tail alone would break a line break or a character in two.
    QTest::newRow("shown text ends between CR and LF")
        << QByteArray("a\r") << QByteArray("a\r\nb\r\n") << Change::Replaced;
    QTest::newRow("shown text ends inside a CP932 character")
        << QByteArray("a\r\n\x83") << QByteArray("a\r\n\x83\x72\r\n") << Change::Replaced;
    QTest::newRow("shown text ends on a whole CP932 character")
        << QByteArray("a\r\n\x83\x72") << QByteArray("a\r\n\x83\x72\x83\x75\r\n")
        << Change::Appended;
}

// The first update only sets up the earlier state, and its call is cleared away. After that a
// change must reach the view in exactly one call, and an unchanged text in none.
void TestLogLines::tracker() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(Change, change);
    RecordingFollowerView view;
    RawLogTracker tracker;
    tracker.update(before, view);
    view.calls.clear();
    QCOMPARE(tracker.update(after, view), change);
    // Whatever the way, the view ends up with the file's text.
    QCOMPARE(QByteArray::fromStdString(view.rawLog), after);
    QCOMPARE(view.calls.size(), size_t(change == Change::Unchanged ? 0 : 1));
}

void TestLogLines::trackerFirstUpdateReplaces() {
    // The view may hold text from its layout: the first read always replaces it.
    RecordingFollowerView view;
    view.rawLog = "Memlog";
    RawLogTracker tracker;
    // The text is empty here on purpose. A tracker that took an empty text as its starting point
    // would see no change and leave "Memlog" standing.
    QCOMPARE(tracker.update(QByteArray(), view), Change::Replaced);
    QCOMPARE(view.rawLog, std::string());
}

// Decides whether text may be cut at its end. A final CR says no, because an LF may still follow
// and belong to it; a final LF says yes.
void TestLogLines::wholeCharacter_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("whole");
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("ASCII") << QByteArray("abc") << true;
    QTest::newRow("CR") << QByteArray("abc\r") << false;
    QTest::newRow("LF") << QByteArray("abc\r\n") << true;
    QTest::newRow("lead byte alone") << QByteArray("a\x83") << false;
    // The same byte can open a pair or close one, so looking at the last byte is not enough. Two
    // of them make one whole character, and a third opens a new one that is not finished.
    QTest::newRow("pair whose trail byte looks like a lead byte") << QByteArray("\x83\x83") << true;
    QTest::newRow("pair then lead byte") << QByteArray("\x83\x83\x83") << false;
    QTest::newRow("half-width katakana is one byte") << QByteArray("\xb1") << true;
    QTest::newRow("lead byte before a break belongs to the last line only")
        << QByteArray("\x83\n\x83\x72") << true;
}

void TestLogLines::wholeCharacter() {
    QFETCH(QByteArray, text);
    QFETCH(bool, whole);
    QCOMPARE(endsOnWholeCharacter(text), whole);
}

QTEST_GUILESS_MAIN(TestLogLines)
#include "tst_log_lines.moc"
