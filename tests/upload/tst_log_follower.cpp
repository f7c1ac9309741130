// The follower in virtual time: which lines go, in what order and pace, and where the cursor
// stands after growth, shrink, failures and the operator acting between two lines.

#include <QDateTime>
#include <QFile>
#include <QtTest>

#include "platform/cp932_text.h"
#include "support/fakes.h"
#include "support/recording_follower_view.h"
#include "support/temp_wine_prefix.h"
#include "upload/log_file_selection.h"
#include "upload/log_follower.h"
#include "upload/log_lines.h"

using namespace sokuho;
using sokuho::test::RecordingFollowerView;

namespace {

// A Windows path as the operator's machine would name it. Rig::write() has the prefix create the
// file under it and Rig::follow() turns it into the local path the follower opens, so both must be
// given the same string to meet on one file.
constexpr const char* kLogPath = "C:\\ZEFA Apli\\Alpine\\Weblog\\20261215\\race1.txt";

// The bib is padded to three digits, so reportLine(2) carries zek=002, the text the failure tests
// search for in a URL. With bibs of up to three digits and the same rest, two lines have equal
// length, which the rewrite of the same size depends on.
QByteArray reportLine(int bib, const QByteArray& rest = "status=START-1&run=1") {
    return "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=" +
           QByteArray::number(bib).rightJustified(3, '0') + "&" + rest;
}

// With finalBreak false the last line stays unfinished, as when the writer has not reached its end
// yet. An empty list gives an empty log and no lone break, which would count as one empty line.
QByteArray joined(const QList<QByteArray>& lines, const QByteArray& brk = "\r\n",
                  bool finalBreak = true) {
    QByteArray out = lines.join(brk);
    if (finalBreak && !lines.isEmpty()) out += brk;
    return out;
}

// What a delivered line looks like both in the navigator's URLs and in the view's send log: the
// log line unchanged with the time stamp added at its end. The tests give the stamp by hand, so a
// change of pace shows up as a wrong stamp.
std::string sent(const QByteArray& line, const char* stamp) {
    return line.toStdString() + "&send=" + stamp;
}

// One follower on fakes, following a file in a temporary Wine prefix.
struct Rig {
    test::TempWinePrefix prefix;
    test::FakeServices fakes;
    RecordingFollowerView view;
    // Must stay the last member: members are built in the order they are declared, and this one
    // takes the view and the services of the fakes. It is also destroyed first, while both still
    // exist.
    LogFollower follower{view, fakes.services()};

    void write(const QByteArray& bytes, const char* path = kLogPath) {
        prefix.writeFile(path, bytes);
    }
    void follow(const char* path = kLogPath) { follower.followFile(prefix.local(path)); }
    // Chooses the file and presses the start button, as the operator does.
    void followAndStart(const QByteArray& bytes) {
        write(bytes);
        follow();
        follower.startStop();
    }
};

}  // namespace

// Drives the follower by calling tick() by hand, with no real timer or waiting. A test writes a
// log, presses start, ticks, and then compares what the fakes and the recording view took down.
// Virtual time begins at 9:05:07, and a delivered line uses 500 + 500 ms, so the stamps of lines
// sent in a row are one second apart. That clock runs on through all ticks of one test, which is
// why a later tick expects later stamps.
class TestLogFollower : public QObject {
    Q_OBJECT
private slots:
    void sendsEveryLineButTheLast_data();
    void sendsEveryLineButTheLast();
    void oneLineWaitsForASecond();
    void growthSendsOnlyLinesWithASuccessor();
    void shrinkBelowTheCursorAndRegrowth();
    void rewriteOfTheSameSize_data();
    void rewriteOfTheSameSize();
    void blankLinesArePassedOver();
    void runSelector_data();
    void runSelector();
    void learnsTheStatusScriptUrlOnce();
    void learnsLaterWhileTheFieldAlreadyHoldsIt();
    void pauseBeforeNextStarter();
    void sendFailure_data();
    void sendFailure();
    void actDuringAFailedSend_data();
    void actDuringAFailedSend();
    void unreadableFile_data();
    void unreadableFile();
    void aLogTooLargeIsToldOnceAndNotRead();
    void noFileChosen();
    void startStop_data();
    void startStop();
    void stopDuringTick_data();
    void stopDuringTick();
    void fileChoiceDuringTick();
    void cancelledChoiceDuringTick();
    void timerEventDuringTickIsIgnored();
    void rawLogOnlyTakesWhatChanged();
    void hiddenRawLogCatchesUpWhenShown();
    void pathOutsideCp932();
};

// The three kinds of break are crossed with a finished and an unfinished last line. All six rows
// expect the same sends, because the last line is held back whether or not its break has been
// written.
void TestLogFollower::sendsEveryLineButTheLast_data() {
    QTest::addColumn<QByteArray>("brk");
    QTest::addColumn<bool>("finalBreak");
    for (const auto& [name, brk] : {std::pair{"CRLF", "\r\n"}, {"LF", "\n"}, {"CR", "\r"}}) {
        QTest::addRow("%s, final break", name) << QByteArray(brk) << true;
        QTest::addRow("%s, last line unfinished", name) << QByteArray(brk) << false;
    }
}

// Four lines give three sends, and the cursor ends at 3, the index of the line held back. That
// line goes only when another follows it, since until then it may still be growing.
void TestLogFollower::sendsEveryLineButTheLast() {
    QFETCH(QByteArray, brk);
    QFETCH(bool, finalBreak);
    Rig rig;
    const QList<QByteArray> lines{reportLine(1), reportLine(2), reportLine(3), reportLine(4)};
    rig.followAndStart(joined(lines, brk, finalBreak));

    rig.follower.tick();

    const std::vector<std::string> expected{sent(lines[0], "9:05:07"), sent(lines[1], "9:05:08"),
                                            sent(lines[2], "9:05:09")};
    QCOMPARE(rig.fakes.navigator.urls, expected);
    QCOMPARE(rig.view.sendLog, expected);
    // The cursor is shown once at the start of the tick and again after each line, so three sends
    // leave four texts.
    QCOMPARE(rig.view.cursorTexts, (std::vector<std::string>{"0", "1", "2", "3"}));
    QCOMPARE(rig.follower.nextLine(), 3);
    QCOMPARE(rig.view.summaries.size(), size_t(3));
    // In the recorded waits -1 stands for a pump of pending input and the other numbers are pauses
    // in milliseconds. A delivered line leaves 500, -1, 500 behind, here three times over.
    QCOMPARE(rig.fakes.waiter.waits, (std::vector<int>{500, -1, 500, 500, -1, 500, 500, -1, 500}));
    QVERIFY(rig.view.armed);
}

// A lone line is not sent even though its break is there. The tick still shows the cursor at 0 and
// arms again, so the line goes at 9:05:07, the unchanged start time, once a second line stands
// behind it.
void TestLogFollower::oneLineWaitsForASecond() {
    Rig rig;
    rig.followAndStart(joined({reportLine(1)}));
    rig.follower.tick();
    QVERIFY(rig.fakes.navigator.urls.empty());
    QCOMPARE(rig.view.cursorTexts, std::vector<std::string>{"0"});
    QVERIFY(rig.view.armed);

    rig.write(joined({reportLine(1), reportLine(2)}));
    rig.follower.tick();
    QCOMPARE(rig.fakes.navigator.urls, std::vector<std::string>{sent(reportLine(1), "9:05:07")});
    QCOMPARE(rig.follower.nextLine(), 1);
}

// With three lines the first tick sends two and stops at index 2. After two more are added the
// next tick goes on from there, sending indexes 2 and 3 and ending at 4, so nothing is sent twice
// and nothing is skipped.
void TestLogFollower::growthSendsOnlyLinesWithASuccessor() {
    Rig rig;
    QList<QByteArray> lines{reportLine(1), reportLine(2), reportLine(3)};
    rig.followAndStart(joined(lines));
    rig.follower.tick();
    QCOMPARE(rig.follower.nextLine(), 2);

    lines << reportLine(4) << reportLine(5);
    rig.write(joined(lines));
    // Drops the URLs of the first tick, so the comparison below sees only what the second one
    // sends. The clock is not reset with them.
    rig.fakes.navigator.urls.clear();
    rig.follower.tick();
    // The line held back last time and the first new one go; the newest waits.
    QCOMPARE(rig.fakes.navigator.urls,
             (std::vector<std::string>{sent(lines[2], "9:05:09"), sent(lines[3], "9:05:10")}));
    QCOMPARE(rig.follower.nextLine(), 4);
}

// The cursor is at 3 when the file becomes one of two lines. Keeping that cursor would pass over
// bib 7, so the follower begins again at 0, sends bib 7 and holds bib 8. When the file then grows
// to six lines, it goes on from index 1 and sends four more.
void TestLogFollower::shrinkBelowTheCursorAndRegrowth() {
    Rig rig;
    rig.followAndStart(joined({reportLine(1), reportLine(2), reportLine(3), reportLine(4)}));
    rig.follower.tick();
    QCOMPARE(rig.follower.nextLine(), 3);

    // Another file of fewer lines put in its place under the same name: its lines are not the
    // ones delivered, so they go from the first one on, nothing of it lost.
    rig.write(joined({reportLine(7), reportLine(8)}));
    rig.fakes.navigator.urls.clear();
    rig.follower.tick();
    // The first three sends used 9:05:07 to 9:05:09, so this one carries 9:05:10.
    QCOMPARE(rig.fakes.navigator.urls, std::vector<std::string>{sent(reportLine(7), "9:05:10")});
    QVERIFY(rig.view.armed);

    const QList<QByteArray> grown{reportLine(7),  reportLine(8),  reportLine(9),
                                  reportLine(10), reportLine(11), reportLine(12)};
    rig.write(joined(grown));
    rig.fakes.navigator.urls.clear();
    rig.follower.tick();
    QCOMPARE(rig.fakes.navigator.urls,
             (std::vector<std::string>{sent(grown[1], "9:05:11"), sent(grown[2], "9:05:12"),
                                       sent(grown[3], "9:05:13"), sent(grown[4], "9:05:14")}));
    QCOMPARE(rig.follower.nextLine(), 5);
}

// An empty "after" means that the file is left alone. The other rows must match the length of
// "before" to the byte: that text ends in the three characters "&xy", and these end in a line
// break of two characters plus "y".
void TestLogFollower::rewriteOfTheSameSize_data() {
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QList<QByteArray>>("expected");  // what the next tick sends
    QTest::addColumn<int>("cursor");
    const QByteArray other = "AL2026121502";
    const auto raceOf = [&](const QByteArray& line) {
        return QByteArray(line).replace("AL2026121501", other);
    };
    QTest::newRow("the same bytes again") << QByteArray() << QList<QByteArray>{} << 2;
    // The first two lines are as they were delivered, so the cursor stays at 2. The third now ends
    // without "&xy" and has the partial line "y" behind it, so it is sent in its new form and the
    // cursor moves to 3.
    QTest::newRow("the last line finished in place")
        << joined({reportLine(1), reportLine(2), reportLine(3)}) + "y"
        << QList<QByteArray>{reportLine(3)} << 3;
    // Its lines are not the ones delivered, so they go again from the first.
    QTest::newRow("another race's log of the same size")
        << joined({raceOf(reportLine(1)), raceOf(reportLine(2)), raceOf(reportLine(3))}) + "y"
        << QList<QByteArray>{raceOf(reportLine(1)), raceOf(reportLine(2)), raceOf(reportLine(3))}
        << 3;
}

void TestLogFollower::rewriteOfTheSameSize() {
    // A log rewritten under its name without changing its size must be read anew: the lines
    // of a tick come from its own read, never from an earlier read that looked alike.
    QFETCH(QByteArray, after);
    QFETCH(QList<QByteArray>, expected);
    QFETCH(int, cursor);
    // Two finished lines and a third one still being written. The ticks below deliver the first
    // two and hold the third.
    const QByteArray before = joined({reportLine(1), reportLine(2)}) + reportLine(3) + "&xy";
    Rig rig;
    rig.followAndStart(before);
    rig.follower.tick();
    // A second tick on the unchanged file. It sends nothing and must leave the cursor at 2, so the
    // rewrite is met by a follower that has already seen the file standing still.
    rig.follower.tick();
    QCOMPARE(rig.follower.nextLine(), 2);

    if (!after.isEmpty()) {
        // Guards the test data itself: if the sizes differed, the change of size alone could give
        // the rewrite away and the row would prove nothing.
        QCOMPARE(after.size(), before.size());
        rig.write(after);
        // A rewrite within the time stamp's resolution is found by the follower's comparisons
        // with the last read (the wake tests cover it); here the rewrite comes later, as a
        // timing application's does.
        QFile file(rig.prefix.local(kLogPath));
        // QFile can set a file time only while the file is open, so it is opened here although no
        // byte is written through it.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                 QFileDevice::FileModificationTime));
    }
    rig.fakes.navigator.urls.clear();
    rig.follower.tick();

    std::vector<std::string> sends;
    const char* stamps[] = {"9:05:09", "9:05:10", "9:05:11"};
    // The two lines delivered before the rewrite took 9:05:07 and 9:05:08, so the stamps here
    // start at 9:05:09. The array has room for three lines, the most a row expects.
    for (qsizetype i = 0; i < expected.size(); ++i) sends.push_back(sent(expected[i], stamps[i]));
    QCOMPARE(rig.fakes.navigator.urls, sends);
    QCOMPARE(rig.follower.nextLine(), cursor);
    // The raw view has to show the new bytes too, not just the sends. In the row without a rewrite
    // it still holds the text of the first read.
    QCOMPARE(rig.view.rawLog, (after.isEmpty() ? before : after).toStdString());
}

// The log has six lines: an empty one, a, an empty one, one of blanks and a tab, b, and the line
// of bib 3. Blank lines move the cursor but are neither sent nor summed up, so two sends take it
// to 5, where the last line is held.
void TestLogFollower::blankLinesArePassedOver() {
    Rig rig;
    const QByteArray a = reportLine(1, "status=START-1&run=1");
    const QByteArray b =
        reportLine(2, "status=START-1&run=1").replace("AL2026121501", "AL2026121502");
    rig.followAndStart("\r\n" + a + "\r\n\r\n \t \r\n" + b + "\r\n" + reportLine(3) + "\r\n");

    rig.follower.tick();

    QCOMPARE(rig.fakes.navigator.urls,
             (std::vector<std::string>{sent(a, "9:05:07"), sent(b, "9:05:08")}));
    QCOMPARE(rig.view.summaries.size(), size_t(2));
    QCOMPARE(rig.follower.nextLine(), 5);
    QCOMPARE(rig.view.cursorTexts, (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
    // No pause for a line that is not sent.
    QCOMPARE(rig.fakes.waiter.waits, (std::vector<int>{500, -1, 500, 500, -1, 500}));
    // The race code shown is that of the last line sent. The line held back carries the first
    // race's code again, so reading ahead would show the wrong one here.
    QCOMPARE(rig.view.edit4, std::string("AL2026121502"));
}

// The selector counts from 0: run=1 selects 0 and run=2 selects 1, while -1 stands for nothing
// selected. A line that names neither run leaves the selection as it was, including -1.
void TestLogFollower::runSelector_data() {
    QTest::addColumn<QByteArray>("rest");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("run=1") << QByteArray("status=START-1&run=1") << 1 << 0;
    QTest::newRow("run=2") << QByteArray("status=START-2&run=2") << 0 << 1;
    // The search for "run=1" finds it anywhere in the line, even inside another parameter's value,
    // and it takes precedence although run=2 comes first.
    QTest::newRow("both: run=1 wins") << QByteArray("run=2&x=run=1") << 1 << 0;
    QTest::newRow("neither") << QByteArray("status=NEXTSTN") << 1 << 1;
    QTest::newRow("neither, nothing selected") << QByteArray("status=NEXTSTN") << -1 << -1;
}

void TestLogFollower::runSelector() {
    QFETCH(QByteArray, rest);
    QFETCH(int, before);
    QFETCH(int, after);
    Rig rig;
    rig.view.run = before;
    // The second line is there only to release the first. It is held back itself, so its own run=1
    // cannot disturb the result.
    rig.followAndStart(joined({reportLine(5, rest), reportLine(6)}));
    rig.follower.tick();
    QCOMPARE(rig.view.run, after);
    QCOMPARE(rig.view.edit4, std::string("AL2026121501"));
    QCOMPARE(rig.view.edit7, std::string("AL2026121501"));
}

// The first line names a different script and teaches nothing. The second gives the base URL up to
// and including the question mark, and it replaces the value in the field. The third points to
// another port and folder, yet the URL learned first stays, and urlFieldWrites shows that the
// field was written just once.
void TestLogFollower::learnsTheStatusScriptUrlOnce() {
    Rig rig;
    rig.view.edurl = "http://127.0.0.1/zefa/";
    const QByteArray race = "http://127.0.0.1:8080/zefa/settaikai.php?tcode=AL2026121501&run=1";
    QByteArray other = reportLine(2);
    other.replace("127.0.0.1:8080/zefa/", "127.0.0.1:9090/other/");
    rig.followAndStart(joined({race, reportLine(1), other, reportLine(3)}));

    rig.follower.tick();
    const std::string learned = "http://127.0.0.1:8080/zefa/pravelon.php?";
    QCOMPARE(rig.view.edurl, learned);
    QCOMPARE(rig.follower.logBaseUrl(), learned);
    QCOMPARE(rig.view.urlFieldWrites, 1);

    // Another file in the same run of the program does not change it again.
    rig.write(joined({other, other}), "C:\\ZEFA Apli\\Alpine\\Weblog\\20261215\\race2.txt");
    rig.follow("C:\\ZEFA Apli\\Alpine\\Weblog\\20261215\\race2.txt");
    // No second press of start is needed, since tick() is called directly and choosing the file
    // has not ended the sending. It adds one send to the three before, and the line held back
    // makes no difference.
    rig.follower.tick();
    QCOMPARE(rig.fakes.navigator.urls.size(), size_t(4));
    QCOMPARE(rig.view.edurl, learned);
    QCOMPARE(rig.view.urlFieldWrites, 1);
}

// The field already holds the right URL when the first line is sent, and the operator changes it
// during that send. The tick must still end with the URL from the log in the field. If the match
// at the start used up the one time learning before the edit, the operator's value would remain.
void TestLogFollower::learnsLaterWhileTheFieldAlreadyHoldsIt() {
    Rig rig;
    const std::string url = "http://127.0.0.1:8080/zefa/pravelon.php?";
    rig.view.edurl = url;
    rig.followAndStart(joined({reportLine(1), reportLine(2), reportLine(3)}));
    bool first = true;
    rig.fakes.navigator.onNavigate = [&](const std::string&) {
        // The operator edits the field while the first line is on its way.
        if (std::exchange(first, false)) rig.view.edurl = "http://127.0.0.1/zefa/";
    };
    rig.follower.tick();
    QCOMPARE(rig.view.edurl, url);
    QCOMPARE(rig.follower.logBaseUrl(), url);
}

// A line with status=NEXTSTN is preceded by an extra pause of 1000 ms, a START-1 line is not. The
// first line is stamped 9:05:07, then come the extra second and its normal second, so the next
// stamp is 9:05:09.
void TestLogFollower::pauseBeforeNextStarter() {
    Rig rig;
    const QByteArray next = reportLine(1, "status=NEXTSTN&run=1");
    const QByteArray start = reportLine(1, "status=START-1&run=1");
    rig.followAndStart(joined({next, start, reportLine(2)}));
    std::vector<size_t> waitsAtSend;
    rig.fakes.navigator.onNavigate = [&](const std::string&) {
        // Counts the waits already made when a send begins. The result 1 and 4 shows that the long
        // pause lies before the first send, and that the 500, -1, 500 of a line come after it.
        waitsAtSend.push_back(rig.fakes.waiter.waits.size());
    };

    rig.follower.tick();

    QCOMPARE(rig.fakes.waiter.waits, (std::vector<int>{1000, 500, -1, 500, 500, -1, 500}));
    QCOMPARE(waitsAtSend, (std::vector<size_t>{1, 4}));
    // The stamp is taken before the pause.
    QCOMPARE(rig.fakes.navigator.urls,
             (std::vector<std::string>{sent(next, "9:05:07"), sent(start, "9:05:09")}));
}

void TestLogFollower::sendFailure_data() {
    QTest::addColumn<bool>("retry");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

// Bib 2 fails once. The tick ends with the cursor still on that line, at 1, and neither the send
// log nor the summaries mention it. Both answers lead to the same line being sent again by a later
// tick; they differ in whether the follower arms itself or halts.
void TestLogFollower::sendFailure() {
    QFETCH(bool, retry);
    Rig rig;
    const QList<QByteArray> lines{reportLine(1), reportLine(2), reportLine(3), reportLine(4)};
    rig.followAndStart(joined(lines));
    int failures = 1;
    rig.fakes.navigator.failWhen = [&](const std::string& url) {
        // The count goes down only for URLs of bib 2, because && skips its right side for the
        // others. So the first attempt at that line fails and the second one succeeds.
        return url.find("zek=002") != std::string::npos && failures-- > 0;
    };
    rig.fakes.dialogs.yesNoAnswers = {retry};

    rig.follower.tick();

    QCOMPARE(rig.fakes.dialogs.questions,
             QStringList{QStringLiteral("送信に失敗しました、リトライしますか？")});
    QCOMPARE(rig.fakes.dialogs.captions, QStringList{QStringLiteral("確認してください。")});
    QCOMPARE(rig.follower.nextLine(), 1);
    QCOMPARE(rig.view.edit2, std::string("1"));
    QCOMPARE(rig.view.sendLog, std::vector<std::string>{sent(lines[0], "9:05:07")});
    QCOMPARE(rig.view.summaries.size(), size_t(1));
    QCOMPARE(rig.view.armed, retry);
    // The caption still says sending after the answer No, although nothing is armed. That is why
    // the operator needs two presses to go on: the first is taken as a stop.
    QCOMPARE(rig.view.caption, captionSending());
    // The prompt came right after the failed send and one pump, which lets what the operator did
    // meanwhile come first: no pause for that line.
    QCOMPARE(rig.fakes.waiter.waits, (std::vector<int>{500, -1, 500, -1}));

    if (!retry) {
        // Halted: the first click shows the stop state, the second starts again.
        rig.follower.startStop();
        QVERIFY(!rig.view.armed);
        QCOMPARE(rig.view.caption, captionStartSending());
        rig.follower.startStop();
        QVERIFY(rig.view.armed);
    }
    // The failed line went without its two pauses, so the clock is still at 9:05:08. Moving it on
    // by hand tells the second attempt, at 9:05:09, from the first. The URLs list both attempts.
    rig.fakes.clock.advance(1000);
    rig.follower.tick();
    QCOMPARE(rig.fakes.navigator.urls,
             (std::vector<std::string>{sent(lines[0], "9:05:07"), sent(lines[1], "9:05:08"),
                                       sent(lines[1], "9:05:09"), sent(lines[2], "9:05:10")}));
    QCOMPARE(rig.follower.nextLine(), 3);
}

void TestLogFollower::actDuringAFailedSend_data() {
    QTest::addColumn<int>("act");  // 1: stop, 2: stop and start again, 3: another file chosen
    QTest::newRow("stopped") << 1;
    QTest::newRow("stopped and started again") << 2;
    QTest::newRow("another file chosen") << 3;
}

// In none of the three cases may the prompt appear, and the failed line does not count as
// delivered. Stopping keeps the cursor at 1, stopping and starting also keeps it but leaves the
// follower armed, and a newly chosen file begins at 0.
void TestLogFollower::actDuringAFailedSend() {
    // Input given while a send was under way waits for a pump; when the send fails, that pump
    // comes before the retry prompt, and what the operator did answers it.
    QFETCH(int, act);
    Rig rig;
    const QList<QByteArray> lines{reportLine(1), reportLine(2), reportLine(3)};
    rig.followAndStart(joined(lines));
    const char* otherPath = "C:\\ZEFA Apli\\Alpine\\Weblog\\20261215\\race2.txt";
    rig.write(joined({reportLine(21), reportLine(22)}), otherPath);
    rig.fakes.navigator.failWhen = [](const std::string& url) {
        return url.find("zek=002") != std::string::npos;
    };
    int pumps = 0;
    rig.fakes.waiter.onPump = [&] {
        if (++pumps != 2) return;
        if (act == 3) {
            rig.fakes.dialogs.fileAnswers = {rig.prefix.local(otherPath)};
            chooseLogFile(rig.view, rig.follower, rig.fakes.services());
            return;
        }
        // The row's number is also the number of presses: one stops, two stop and start again.
        for (int i = 0; i < act; ++i) rig.follower.startStop();
    };

    rig.follower.tick();

    QVERIFY(rig.fakes.dialogs.questions.isEmpty());
    // The list "sent" holds deliveries only, so the failed attempt at bib 2 is not in it.
    QCOMPARE(rig.fakes.navigator.sent.size(), size_t(1));
    QCOMPARE(rig.view.armed, act == 2);
    QCOMPARE(rig.view.caption, act == 2 ? captionSending() : captionStartSending());
    QCOMPARE(rig.follower.nextLine(), act == 3 ? 0 : 1);
}

void TestLogFollower::unreadableFile_data() {
    QTest::addColumn<bool>("folder");
    QTest::newRow("missing file") << false;
    QTest::newRow("a folder") << true;
}

// A log that cannot be read leaves the view alone: the tick only disarms and arms again, without
// showing a cursor or touching the raw text. Since it stays armed, a file that turns up later is
// picked up without a press.
void TestLogFollower::unreadableFile() {
    QFETCH(bool, folder);
    Rig rig;
    if (folder) rig.prefix.makeFolder(kLogPath);
    rig.follow();
    rig.follower.startStop();
    rig.view.rawLog = "before";
    // Removes the calls made by choosing and starting, so that what remains belongs to the tick
    // alone.
    rig.view.calls.clear();

    rig.follower.tick();

    QCOMPARE(rig.view.calls, (std::vector<std::string>{"disarm", "arm"}));
    QVERIFY(rig.view.cursorTexts.empty());
    QCOMPARE(rig.view.rawLog, std::string("before"));

    // The next tick tries again.
    if (folder) QDir(rig.prefix.local(kLogPath)).removeRecursively();
    rig.write(joined({reportLine(1), reportLine(2)}));
    rig.follower.tick();
    QCOMPARE(rig.fakes.navigator.urls.size(), size_t(1));
}

// The file is one byte over the limit. Two ticks leave one message in the send log, so the
// operator is not told again at every tick, and the follower stays armed to notice when the file
// gets smaller.
void TestLogFollower::aLogTooLargeIsToldOnceAndNotRead() {
    Rig rig;
    const QString path = rig.prefix.writeFile(kLogPath, joined({reportLine(1), reportLine(2)}));
    // Sparse where the file system allows it: nothing of it is written, and it is never read.
    QVERIFY(QFile::resize(path, kMostLogFileBytes + 1));
    rig.follow();
    rig.follower.startStop();

    rig.follower.tick();
    rig.follower.tick();

    QCOMPARE(rig.view.sendLog,
             std::vector<std::string>{text::fromUnicode(
                 QStringLiteral("ログファイルが 64 MB を超えているため読み込めません: ") + path)});
    QVERIFY(rig.fakes.navigator.urls.empty());
    QVERIFY(rig.view.cursorTexts.empty());
    QVERIFY(rig.view.armed);

    // Cut back to a log's size, it is followed as any other.
    rig.write(joined({reportLine(1), reportLine(2)}));
    rig.follower.tick();
    QCOMPARE(rig.fakes.navigator.urls.size(), size_t(1));
}

// Without a file the tick still shows the cursor as 0 and arms again, and raises no message. An
// unreadable file differs in that no cursor is shown for it.
void TestLogFollower::noFileChosen() {
    Rig rig;
    rig.follower.startStop();
    rig.view.calls.clear();
    rig.follower.tick();
    QCOMPARE(rig.view.calls, (std::vector<std::string>{"disarm", "arm"}));
    QCOMPARE(rig.view.cursorTexts, std::vector<std::string>{"0"});
    QVERIFY(rig.fakes.navigator.urls.empty());
}

// The caption decides what a press does. Only the sending caption means stop; any other text in
// these rows, even an empty one, means start.
void TestLogFollower::startStop_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("armed");
    QTest::newRow("sending: stops")
        << QStringLiteral("速報データ送信中") << QStringLiteral("速報データ送信開始") << false;
    QTest::newRow("start caption: starts")
        << QStringLiteral("速報データ送信開始") << QStringLiteral("速報データ送信中") << true;
    QTest::newRow("empty caption after a cancelled choice: starts")
        << QString() << QStringLiteral("速報データ送信中") << true;
}

void TestLogFollower::startStop() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, armed);
    Rig rig;
    rig.view.caption = text::fromUnicode(before);
    // Begins with the opposite of the expected state, so the check fails if the press does not
    // touch it.
    rig.view.armed = !armed;
    rig.follower.startStop();
    QCOMPARE(text::toUnicode(rig.view.caption), after);
    QCOMPARE(rig.view.armed, armed);
    QCOMPARE(rig.view.face, armed ? ButtonFace::Yellow : ButtonFace::BtnFace);
    QVERIFY(!rig.view.fontBlack);
}

void TestLogFollower::stopDuringTick_data() {
    QTest::addColumn<int>("clicks");
    QTest::newRow("stop") << 1;
    QTest::newRow("stop and start again") << 2;
}

void TestLogFollower::stopDuringTick() {
    QFETCH(int, clicks);
    Rig rig;
    const QList<QByteArray> lines{reportLine(1), reportLine(2), reportLine(3), reportLine(4)};
    rig.followAndStart(joined(lines));
    bool first = true;
    rig.fakes.waiter.onPump = [&] {
        if (!std::exchange(first, false)) return;
        for (int i = 0; i < clicks; ++i) rig.follower.startStop();
    };

    rig.follower.tick();

    // The line in hand is finished, then the tick ends.
    QCOMPARE(rig.fakes.navigator.urls, std::vector<std::string>{sent(lines[0], "9:05:07")});
    QCOMPARE(rig.view.summaries.size(), size_t(1));
    QCOMPARE(rig.fakes.waiter.waits, (std::vector<int>{500, -1, 500}));
    QCOMPARE(rig.follower.nextLine(), 1);
    QCOMPARE(rig.view.armed, clicks == 2);
    QCOMPARE(rig.view.caption, clicks == 2 ? captionSending() : captionStartSending());

    // After two presses the follower is already sending, and another press here would stop it.
    if (clicks == 1) rig.follower.startStop();
    rig.follower.tick();
    // Every line exactly once.
    QCOMPARE(rig.fakes.navigator.urls,
             (std::vector<std::string>{sent(lines[0], "9:05:07"), sent(lines[1], "9:05:08"),
                                       sent(lines[2], "9:05:09")}));
}

void TestLogFollower::fileChoiceDuringTick() {
    Rig rig;
    const QList<QByteArray> old{reportLine(1), reportLine(2), reportLine(3), reportLine(4)};
    rig.followAndStart(joined(old));
    const char* otherPath = "C:\\ZEFA Apli\\Alpine\\Weblog\\20261215\\race2.txt";
    QList<QByteArray> fresh;
    for (int bib : {21, 22, 23}) fresh << reportLine(bib).replace("AL2026121501", "AL2026121502");
    rig.write(joined(fresh), otherPath);
    rig.fakes.dialogs.fileAnswers = {rig.prefix.local(otherPath)};
    bool first = true;
    rig.fakes.waiter.onPump = [&] {
        if (std::exchange(first, false))
            chooseLogFile(rig.view, rig.follower, rig.fakes.services());
    };

    rig.follower.tick();

    QCOMPARE(rig.fakes.navigator.urls, std::vector<std::string>{sent(old[0], "9:05:07")});
    QCOMPARE(rig.view.summaries.size(), size_t(1));  // the line in hand is finished
    QCOMPARE(rig.fakes.waiter.waits, (std::vector<int>{500, -1, 500}));
    QCOMPARE(rig.follower.nextLine(), 0);  // the new file from its first line
    QVERIFY(!rig.view.armed);
    QCOMPARE(rig.view.caption, captionStartSending());
    QCOMPARE(rig.view.edit4, std::string("AL2026121502"));

    rig.follower.startStop();
    rig.follower.tick();
    QCOMPARE(rig.fakes.navigator.urls,
             (std::vector<std::string>{sent(old[0], "9:05:07"), sent(fresh[0], "9:05:08"),
                                       sent(fresh[1], "9:05:09")}));
    QCOMPARE(rig.follower.nextLine(), 2);
}

// No answer is prepared for the file dialog, so the fake reports a cancelled choice. The file
// field and the caption become empty and the sending stops, but the cursor keeps its place at 1.
// The empty caption makes the next press a start.
void TestLogFollower::cancelledChoiceDuringTick() {
    Rig rig;
    const QList<QByteArray> lines{reportLine(1), reportLine(2), reportLine(3), reportLine(4)};
    rig.followAndStart(joined(lines));
    bool first = true;
    rig.fakes.waiter.onPump = [&] {
        if (std::exchange(first, false))
            chooseLogFile(rig.view, rig.follower, rig.fakes.services());  // cancelled
    };

    rig.follower.tick();

    QCOMPARE(rig.fakes.navigator.urls, std::vector<std::string>{sent(lines[0], "9:05:07")});
    QCOMPARE(rig.follower.nextLine(), 1);
    QCOMPARE(rig.view.edit1, std::string());
    QCOMPARE(rig.view.caption, std::string());
    QVERIFY(!rig.view.armed);
}

void TestLogFollower::timerEventDuringTickIsIgnored() {
    Rig rig;
    rig.followAndStart(joined({reportLine(1), reportLine(2), reportLine(3)}));
    // Calls tick() from inside a tick, as a timer event handled during the pump would. The inner
    // call has to return at once: if it ran, it would add sends and waits of its own to the lists
    // checked below.
    rig.fakes.waiter.onPump = [&] { rig.follower.tick(); };
    rig.follower.tick();
    QCOMPARE(rig.fakes.navigator.urls.size(), size_t(2));
    QCOMPARE(rig.fakes.waiter.waits, (std::vector<int>{500, -1, 500, 500, -1, 500}));
    QCOMPARE(rig.follower.nextLine(), 2);
    QVERIFY(rig.view.armed);
    QVERIFY(!rig.follower.ticking());
}

// Three ticks, the second of them on an unchanged file. The first sets the raw text as a whole and
// the third only adds the new line at its end.
void TestLogFollower::rawLogOnlyTakesWhatChanged() {
    Rig rig;
    QList<QByteArray> lines{reportLine(1), reportLine(2)};
    rig.followAndStart(joined(lines));
    rig.follower.tick();
    rig.follower.tick();
    lines << reportLine(3);
    rig.write(joined(lines));
    rig.follower.tick();
    QCOMPARE(rig.view.rawSets, 1);
    QCOMPARE(rig.view.rawAppends, 1);
    QCOMPARE(rig.view.rawLog, joined(lines).toStdString());
    // The second tick found the file as it was: nothing read, nothing to show again.
    QCOMPARE(rig.view.repaints, 2);
}

// While hidden, the raw view gets nothing, and rawLogViewShown() makes up for it with a single
// full set, however many reads went by. Calling it again with no new read does nothing.
void TestLogFollower::hiddenRawLogCatchesUpWhenShown() {
    Rig rig;
    rig.view.rawShown = false;
    QList<QByteArray> lines{reportLine(1), reportLine(2)};
    rig.followAndStart(joined(lines));
    rig.follower.tick();
    lines << reportLine(3);
    rig.write(joined(lines));
    rig.follower.tick();
    // Nothing is converted for a view nobody sees, but what was read still paints at once.
    QCOMPARE(rig.view.rawSets + rig.view.rawAppends, 0);
    QCOMPARE(rig.view.repaints, 2);

    rig.view.rawShown = true;
    rig.follower.rawLogViewShown();
    QCOMPARE(rig.view.rawLog, joined(lines).toStdString());
    QCOMPARE(rig.view.rawSets, 1);
    rig.follower.rawLogViewShown();  // shown again with nothing new: nothing to do
    QCOMPARE(rig.view.rawSets, 1);

    // Shown, it grows by its tail again; hidden, it stays where it was until shown.
    lines << reportLine(4);
    rig.write(joined(lines));
    rig.follower.tick();
    QCOMPARE(rig.view.rawAppends, 1);
    rig.view.rawShown = false;
    const std::string whenHidden = rig.view.rawLog;
    // The log is replaced by a shorter one while the view is hidden. When it is shown again its
    // old text is no longer the beginning of the log, so the text is set anew and not added to,
    // which brings the sets to 2.
    rig.write(joined({reportLine(9)}));
    rig.follower.tick();
    QCOMPARE(rig.view.rawLog, whenHidden);
    rig.view.rawShown = true;
    rig.follower.rawLogViewShown();
    QCOMPARE(rig.view.rawLog, joined({reportLine(9)}).toStdString());
    QCOMPARE(rig.view.rawSets, 2);
}

// The follower opens the file by the Unicode path it was given, not by the text in the file field.
// There the "ü" has become "?", and a path read back from the field would name a folder that does
// not exist.
void TestLogFollower::pathOutsideCp932() {
    // The file field shows CP932; a folder name it cannot carry must still be followed.
    Rig rig;
    const QString dir = rig.prefix.root() + QStringLiteral("/drive_c/Zürich");
    QVERIFY(QDir().mkpath(dir));
    QFile file(dir + QStringLiteral("/race.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(joined({reportLine(1), reportLine(2)}));
    // Closing writes out what QFile still holds in its buffer; until then the follower could find
    // the file empty.
    file.close();
    rig.follower.followFile(file.fileName());
    rig.follower.startStop();
    rig.follower.tick();
    QCOMPARE(rig.fakes.navigator.urls.size(), size_t(1));
    QVERIFY(rig.view.edit1.find("Z?rich") != std::string::npos);
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLogFollower)
#include "tst_log_follower.moc"
