// The follower's memory in virtual time: what reached the server is remembered line by line and
// across a restart, so a corrected or replaced line is sent again and an unchanged one never;
// lines that no retry can mend can be passed over; a finished last line may go after a while;
// a close ends the follow after the line in hand.

#include <QtTest>

#include "platform/cp932_text.h"
#include "platform/error.h"
#include "support/fakes.h"
#include "support/recording_follower_view.h"
#include "support/temp_wine_prefix.h"
#include "transport/send_failure.h"
#include "transport/url_encoding.h"
#include "upload/follow_checkpoint.h"
#include "upload/log_file_selection.h"
#include "upload/log_follower.h"
#include "upload/script_folder.h"
#include "upload/shown_line_cut.h"

using namespace sokuho;
using sokuho::test::RecordingFollowerView;

namespace {

constexpr const char* kLogPath = "C:\\ZEFA Apli\\Alpine\\Weblog\\20261215\\race1.txt";

QByteArray line(int bib, const char* race = "AL2026121501") {
    return QByteArray("http://127.0.0.1:8080/zefa/pravelon.php?tcode=") + race +
           "&zek=" + QByteArray::number(bib).rightJustified(3, '0') + "&status=START-1&run=1";
}

QList<QByteArray> race(const QList<int>& bibs, const char* code = "AL2026121501") {
    QList<QByteArray> out;
    for (int bib : bibs) out << line(bib, code);
    return out;
}

QByteArray joined(const QList<QByteArray>& lines, bool finalBreak = true) {
    QByteArray out = lines.join("\r\n");
    if (finalBreak && !lines.isEmpty()) out += "\r\n";
    return out;
}

// The log lines a navigator received, without their send stamps.
QList<QByteArray> linesSent(const std::vector<std::string>& urls) {
    QList<QByteArray> out;
    for (const std::string& url : urls)
        out << QByteArray::fromStdString(url.substr(0, url.rfind("&send=")));
    return out;
}

// One program run: a follower on fakes, in a Wine prefix (and state folder) that outlives it,
// so a second Run on the same prefix is the program started again.
struct Run {
    explicit Run(test::TempWinePrefix& p) : prefix(p) {}
    test::TempWinePrefix& prefix;
    test::FakeServices fakes;
    RecordingFollowerView view;
    LogFollower follower{view, fakes.services()};

    void write(const QList<QByteArray>& lines, bool finalBreak = true) {
        prefix.writeFile(kLogPath, joined(lines, finalBreak));
    }
    // The operator's file choice through the dialog, answering the resume question if asked.
    void choose(std::optional<bool> resumeAnswer = std::nullopt) {
        fakes.dialogs.fileAnswers = {prefix.local(kLogPath)};
        if (resumeAnswer) fakes.dialogs.yesNoAnswers = {*resumeAnswer};
        chooseLogFile(view, follower, fakes.services());
    }
    void chooseAndStart(std::optional<bool> resumeAnswer = std::nullopt) {
        choose(resumeAnswer);
        follower.startStop();
    }
    QList<QByteArray> sent() const { return linesSent(fakes.navigator.sent); }
};

}  // namespace

class TestFollowerMemory : public QObject {
    Q_OBJECT
private slots:
    void resumeAfterRestart_data();
    void resumeAfterRestart();
    void rewrittenLines_data();
    void rewrittenLines();
    void lastLineAfterAWhile_data();
    void lastLineAfterAWhile();
    void lineNoRetryCanMend_data();
    void lineNoRetryCanMend();
    void checkpointThatCannotBeWritten();
    void damagedCheckpointIsIgnored();
    void closeDuringABacklog();
    void closeDuringAFailedSend();
    void longLineIsShownCut();
    void cutOfShownLines_data();
    void cutOfShownLines();
    void baseUrlOfTheLearnedUrl_data();
    void baseUrlOfTheLearnedUrl();
};

void TestFollowerMemory::resumeAfterRestart_data() {
    QTest::addColumn<int>("delivered");            // lines delivered before the restart; -1 none
    QTest::addColumn<QList<QByteArray>>("after");  // the file when chosen again
    QTest::addColumn<int>("asked");                // k in the question; 0: no question
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QList<QByteArray>>("expected");  // sent after the restart

    const QList<QByteArray> six = race({1, 2, 3, 4, 5, 6, 7});
    QTest::newRow("3 delivered, Yes") << 3 << six << 3 << true << six.mid(3, 3);
    QTest::newRow("3 delivered, No: everything again") << 3 << six << 3 << false << six.mid(0, 6);
    QTest::newRow("1 delivered, Yes") << 1 << six << 1 << true << six.mid(1, 5);
    QTest::newRow("5 delivered, Yes") << 5 << six << 5 << true << six.mid(5, 1);
    QList<QByteArray> corrected = six;
    corrected[2] = line(3) + "&fix=1";
    QTest::newRow("line 3 corrected meanwhile: asked for 2")
        << 4 << corrected << 2 << true << corrected.mid(2, 4);
    QTest::newRow("another race under the name: no question")
        << 4 << race({1, 2, 3, 4, 5}, "AL2026121502") << 0 << true
        << race({1, 2, 3, 4}, "AL2026121502");
    QTest::newRow("no checkpoint: no question") << -1 << six << 0 << true << six.mid(0, 6);
    QTest::newRow("nothing delivered: no question") << 0 << six << 0 << true << six.mid(0, 6);
}

void TestFollowerMemory::resumeAfterRestart() {
    QFETCH(int, delivered);
    QFETCH(QList<QByteArray>, after);
    QFETCH(int, asked);
    QFETCH(bool, answer);
    QFETCH(QList<QByteArray>, expected);
    test::TempWinePrefix prefix;

    if (delivered >= 0) {
        Run first(prefix);
        first.write(race({1, 2, 3, 4, 5, 6, 7}).mid(0, delivered + 1));
        first.chooseAndStart();
        first.follower.tick();
        QCOMPARE(first.follower.nextLine(), delivered);
    }  // the program ends here

    Run second(prefix);
    second.write(after);
    second.choose(answer);
    const QStringList questions =
        asked ? QStringList{QStringLiteral("前回は %1 行まで送信済みです。続きから送信しますか？")
                                .arg(asked)}
              : QStringList{};
    QCOMPARE(second.fakes.dialogs.questions, questions);
    if (asked) {
        QCOMPARE(second.fakes.dialogs.captions, QStringList{QStringLiteral("確認してください。")});
        QCOMPARE(second.fakes.dialogs.yesDefaults, QList<bool>{true});
    }
    const int cursor = asked && answer ? asked : 0;
    QCOMPARE(second.follower.nextLine(), cursor);
    if (asked && answer) QCOMPARE(second.view.edit2, std::to_string(cursor));

    second.follower.startStop();
    second.follower.tick();
    QCOMPARE(second.sent(), expected);
}

void TestFollowerMemory::rewrittenLines_data() {
    // Each stage is the file's whole content; after each the next tick runs.
    QTest::addColumn<QList<QList<QByteArray>>>("stages");
    QTest::addColumn<QList<QList<QByteArray>>>("sends");  // what each stage's tick sends

    const QList<QByteArray> five = race({1, 2, 3, 4, 5, 6});
    QList<QByteArray> middle = five;
    middle[2] = line(3) + "&st1= 1:21.77";
    QTest::newRow("a corrected line in the middle goes again, alone")
        << QList<QList<QByteArray>>{five, middle}
        << QList<QList<QByteArray>>{five.mid(0, 5), {middle[2]}};

    QList<QByteArray> sameSize = five;
    sameSize[1] = QByteArray(line(2)).replace("START-1", "START-9");
    QTest::newRow("a correction of the same size")
        << QList<QList<QByteArray>>{five, sameSize}
        << QList<QList<QByteArray>>{five.mid(0, 5), {sameSize[1]}};

    QList<QByteArray> twice = five;
    twice[0] += "&a";
    twice[3] += "&b";
    twice << line(7);
    QTest::newRow("two corrections and a new line, in file order")
        << QList<QList<QByteArray>>{five, twice}
        << QList<QList<QByteArray>>{five.mid(0, 5), {twice[0], twice[3], twice[5]}};

    QTest::newRow("shrink to a prefix and regrow with the same lines: nothing twice")
        << QList<QList<QByteArray>>{five, five.mid(0, 2), five.mid(0, 4), five + race({7, 8})}
        << QList<QList<QByteArray>>{five.mid(0, 5), {}, {}, {five[5], line(7)}};

    const QList<QByteArray> shorter = race({11, 12, 13}, "AL2026121502");
    QTest::newRow("replaced by a shorter log of another race")
        << QList<QList<QByteArray>>{five, shorter, shorter + race({14}, "AL2026121502")}
        << QList<QList<QByteArray>>{five.mid(0, 5), shorter.mid(0, 2), {shorter[2]}};

    const QList<QByteArray> longer = race({11, 12, 13, 14, 15, 16, 17, 18}, "AL2026121502");
    QTest::newRow("replaced by a longer log of another race")
        << QList<QList<QByteArray>>{five, longer}
        << QList<QList<QByteArray>>{five.mid(0, 5), longer.mid(0, 7)};

    QTest::newRow("the last line finished in place is sent once")
        << QList<QList<QByteArray>>{{line(1), line(2), "http://127.0.0.1:8080/zefa/pra"},
                                    {line(1), line(2), line(3)},
                                    {line(1), line(2), line(3), line(4)}}
        << QList<QList<QByteArray>>{{line(1), line(2)}, {}, {line(3)}};
}

void TestFollowerMemory::rewrittenLines() {
    QFETCH(QList<QList<QByteArray>>, stages);
    QFETCH(QList<QList<QByteArray>>, sends);
    test::TempWinePrefix prefix;
    Run run(prefix);
    run.write(stages[0]);
    run.chooseAndStart();
    for (qsizetype i = 0; i < stages.size(); ++i) {
        run.write(stages[i]);
        run.fakes.navigator.sent.clear();
        run.follower.tick();
        QVERIFY2(run.sent() == sends[i], qPrintable(QStringLiteral("stage %1").arg(i)));
        QVERIFY(run.view.armed);
    }
}

void TestFollowerMemory::lastLineAfterAWhile_data() {
    QTest::addColumn<int>("setting");
    QTest::addColumn<bool>("finalBreak");
    QTest::addColumn<int>("standingMs");
    QTest::addColumn<bool>("sent");
    QTest::newRow("0: held for good") << 0 << true << 600'000 << false;
    QTest::newRow("3: not yet after 2.5 s") << 3 << true << 2'500 << false;
    QTest::newRow("3: sent after 3 s") << 3 << true << 3'000 << true;
    QTest::newRow("3: without a line break never") << 3 << false << 600'000 << false;
}

void TestFollowerMemory::lastLineAfterAWhile() {
    QFETCH(int, setting);
    QFETCH(bool, finalBreak);
    QFETCH(int, standingMs);
    QFETCH(bool, sent);
    test::TempWinePrefix prefix;
    Run run(prefix);
    run.follower.setSendLastLineAfter(setting);
    run.write({line(1), line(2)}, finalBreak);
    run.chooseAndStart();
    run.follower.tick();
    QCOMPARE(run.sent(), QList<QByteArray>{line(1)});

    // Time passes in ticks, as the timer gives them. The last line was first seen at the start
    // of the first tick, which took a second to send the line before it.
    for (int ms = 1000; ms < standingMs; ms += 500) {
        run.fakes.clock.advance(500);
        run.follower.tick();
    }
    const QList<QByteArray> expected =
        sent ? QList<QByteArray>{line(1), line(2)} : QList<QByteArray>{line(1)};
    QCOMPARE(run.sent(), expected);

    // The next line follows: the last one goes now if it had not, and never twice.
    run.write({line(1), line(2), line(3)}, finalBreak);
    run.follower.tick();
    QCOMPARE(run.sent(), (QList<QByteArray>{line(1), line(2)}));
}

void TestFollowerMemory::lineNoRetryCanMend_data() {
    QTest::addColumn<QByteArray>("bad");
    QTest::addColumn<bool>("futile");
    QTest::addColumn<bool>("answer");
    // Beside the retry prompt, what the send log says of the failure; empty for nothing.
    const QByteArray file = "file:///C:/ZEFA%20Apli/x.txt?tcode=AL2026121501&zek=002";
    const QByteArray blankHost = "http://127.0.0.1 x/zefa/pravelon.php?tcode=AL2026121501&zek=002";
    const QByteArray refused = line(2) + "&refuse";
    QTest::addColumn<QString>("note");
    QTest::newRow("file: line, Yes goes on") << file << true << true << QString();
    QTest::newRow("file: line, No halts") << file << true << false << QString();
    QTest::newRow("host refused before sending, Yes") << blankHost << true << true << QString();
    QTest::newRow("host refused before sending, No") << blankHost << true << false << QString();
    QTest::newRow("refused connection: the retry prompt") << refused << false << false << QString();
    const QByteArray notFound = line(2) + "&status404";
    QTest::newRow("server refuses for good (404), Yes goes on")
        << notFound << true << true << QString();
    QTest::newRow("server refuses for good (404), No halts")
        << notFound << true << false << QString();
    QTest::newRow("server busy (503): the retry prompt")
        << line(2) + "&status503" << false << false << QString();
    // Retrying passes only once the operator has mended the trust: he must read why.
    QTest::newRow("certificate not verified: the retry prompt, the reason on the send log")
        << line(2) + "&untrusted" << false << true
        << QStringLiteral(
               "送信に失敗しました（secure connection to 127.0.0.1 failed: "
               "The certificate is self-signed, and untrusted）: ");
}

void TestFollowerMemory::lineNoRetryCanMend() {
    QFETCH(QByteArray, bad);
    QFETCH(bool, futile);
    QFETCH(bool, answer);
    QFETCH(QString, note);
    test::TempWinePrefix prefix;
    Run run(prefix);
    // The real check of a URL before anything is sent, and a server that refuses one line.
    bool mended = false;
    run.fakes.navigator.onNavigate = [&mended](const std::string& url) {
        splitHttpUrl(url);
        if (url.find("&refuse") != std::string::npos)
            throw Error(QStringLiteral("connection refused"));
        if (url.find("&untrusted") != std::string::npos && !mended)
            throw SendFailure(QStringLiteral("secure connection to 127.0.0.1 failed: The "
                                             "certificate is self-signed, and untrusted"),
                              SendFailureKind::NeedsMending);
        if (url.find("&status404") != std::string::npos)
            throw statusFailure(404, QStringLiteral("Not Found"));
        if (url.find("&status503") != std::string::npos)
            throw statusFailure(503, QStringLiteral("Service Unavailable"));
    };
    const QList<QByteArray> lines{line(1), bad, line(3), line(4)};
    run.write(lines);
    run.chooseAndStart();
    run.fakes.dialogs.yesNoAnswers = {answer};
    run.follower.tick();

    QCOMPARE(run.fakes.dialogs.questions.size(), 1);
    const QString question = run.fakes.dialogs.questions.front();
    QCOMPARE(run.fakes.dialogs.captions, QStringList{QStringLiteral("確認してください。")});
    if (!futile) {
        QCOMPARE(question, QStringLiteral("送信に失敗しました、リトライしますか？"));
        QCOMPARE(run.fakes.dialogs.yesDefaults, QList<bool>{true});
        QCOMPARE(run.follower.nextLine(), 1);
        QCOMPARE(run.view.armed, answer);
        if (note.isEmpty()) {
            QCOMPARE(run.view.sendLog.size(), size_t(1));
            return;
        }
        QCOMPARE(run.view.sendLog.size(), size_t(2));
        QCOMPARE(text::toUnicode(run.view.sendLog[1]), note + QString::fromLatin1(bad));
        // Mended and retried: the line goes, and the note stays where it was.
        mended = true;
        run.follower.tick();
        QCOMPARE(run.sent(), (QList<QByteArray>{line(1), bad, line(3)}));
        QCOMPARE(run.view.sendLog.size(), size_t(4));
        QCOMPARE(text::toUnicode(run.view.sendLog[1]), note + QString::fromLatin1(bad));
        return;
    }
    QVERIFY2(question.startsWith(QStringLiteral("この行は送信できません（")) &&
                 question.endsWith(QStringLiteral("）。この行を飛ばして次へ進みますか？")),
             qPrintable(question));
    // The failure's own words, as the navigator gave them.
    QVERIFY(question.contains(QStringLiteral("not a URL")) ||
            question.contains(QStringLiteral("refused: the server address")) ||
            question.contains(QStringLiteral("HTTP 404 Not Found")));
    QCOMPARE(run.fakes.dialogs.yesDefaults, QList<bool>{false});

    if (answer) {
        QCOMPARE(run.sent(), (QList<QByteArray>{line(1), line(3)}));
        QCOMPARE(run.follower.nextLine(), 3);
        QVERIFY(run.view.armed);
        QCOMPARE(run.view.sendLog.size(), size_t(3));
        const std::string note = run.view.sendLog[1];
        QVERIFY(note.find(text::cp932("飛ばしました")) != std::string::npos);
        QVERIFY(note.find(bad.toStdString()) != std::string::npos);
        // Passed over for good: the next tick does not ask again.
        run.write(lines + QList<QByteArray>{line(5)});
        run.follower.tick();
        QCOMPARE(run.fakes.dialogs.questions.size(), 1);
        QCOMPARE(run.sent(), (QList<QByteArray>{line(1), line(3), line(4)}));
    } else {
        // Halted as after the retry prompt's No: on the line, no timer.
        QCOMPARE(run.sent(), QList<QByteArray>{line(1)});
        QCOMPARE(run.follower.nextLine(), 1);
        QVERIFY(!run.view.armed);
    }
}

void TestFollowerMemory::checkpointThatCannotBeWritten() {
    test::TempWinePrefix prefix;
    // The state folder's place is taken by a file: no checkpoint can be made there.
    QFile blocker(prefix.stateHome());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Run run(prefix);
    run.write(race({1, 2, 3, 4}));
    run.chooseAndStart();
    run.follower.tick();

    QCOMPARE(run.sent(), race({1, 2, 3}));
    // Said once, before the first sent URL, and the follow went on.
    QCOMPARE(run.view.sendLog.size(), size_t(4));
    QVERIFY(run.view.sendLog[0].find(text::cp932("保存できません")) != std::string::npos);
    QVERIFY(run.view.armed);
}

void TestFollowerMemory::damagedCheckpointIsIgnored() {
    test::TempWinePrefix prefix;
    {
        Run first(prefix);
        first.write(race({1, 2, 3}));
        first.chooseAndStart();
        first.follower.tick();
    }
    const QDir folder(checkpointFolder());
    const QStringList files = folder.entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QFile file(folder.filePath(files.front()));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    bytes.chop(5);  // cut inside the last fingerprint
    file.resize(0);
    file.write(bytes);
    file.close();

    Run second(prefix);
    second.write(race({1, 2, 3}));
    second.choose(true);
    QVERIFY(second.fakes.dialogs.questions.isEmpty());
    QCOMPARE(second.follower.nextLine(), 0);
}

void TestFollowerMemory::closeDuringABacklog() {
    test::TempWinePrefix prefix;
    {
        Run run(prefix);
        run.write(race({1, 2, 3, 4, 5, 6}));
        run.chooseAndStart();
        int pumps = 0;
        run.fakes.waiter.onPump = [&] {
            if (++pumps == 2) run.follower.shutDown();
        };
        run.follower.tick();
        // The line in hand was finished (its summary too), then nothing more.
        QCOMPARE(run.sent(), race({1, 2}));
        QCOMPARE(run.view.summaries.size(), size_t(2));
        QVERIFY(!run.view.armed);
        run.follower.startStop();
        run.follower.tick();
        QCOMPARE(run.sent(), race({1, 2}));
        QVERIFY(!run.view.armed);
    }
    // What was delivered is on disk: started again, the rest follows and nothing twice.
    Run again(prefix);
    again.choose(true);
    QCOMPARE(again.follower.nextLine(), 2);
    again.follower.startStop();
    again.follower.tick();
    QCOMPARE(again.sent(), race({3, 4, 5}));
}

void TestFollowerMemory::closeDuringAFailedSend() {
    // The close comes while a send fails: the window system hands it over as input, which waits
    // for a pump, and the pump before the retry prompt is the first. No question; the line is
    // left undelivered.
    test::TempWinePrefix prefix;
    {
        Run run(prefix);
        run.write(race({1, 2, 3, 4}));
        run.chooseAndStart();
        run.fakes.navigator.failWhen = [](const std::string& url) {
            return url.find("zek=002") != std::string::npos;
        };
        int pumps = 0;
        run.fakes.waiter.onPump = [&] {
            if (++pumps == 2) run.follower.shutDown();
        };
        run.follower.tick();
        QVERIFY(run.fakes.dialogs.questions.isEmpty());
        QCOMPARE(run.fakes.navigator.urls.size(), size_t(2));
        QCOMPARE(run.sent(), race({1}));
        QCOMPARE(run.follower.nextLine(), 1);
        QVERIFY(!run.view.armed);
    }
    // Started again: the resume question goes on at the line that failed.
    Run again(prefix);
    again.choose(true);
    QCOMPARE(again.fakes.dialogs.questions,
             QStringList{QStringLiteral("前回は 1 行まで送信済みです。続きから送信しますか？")});
    again.follower.startStop();
    again.follower.tick();
    QCOMPARE(again.sent(), race({2, 3}));
}

void TestFollowerMemory::longLineIsShownCut() {
    test::TempWinePrefix prefix;
    Run run(prefix);
    const QByteArray huge = line(1) + "&pad=" + QByteArray(1 << 20, 'x');
    run.write({line(0), huge, line(2)});
    run.chooseAndStart();
    run.follower.tick();

    // Sent whole, byte for byte, once.
    QCOMPARE(run.sent(), (QList<QByteArray>{line(0), huge}));
    // Shown cut: the send log's entry and the raw log's line end after 2,000 characters.
    const QByteArray shownHuge =
        huge.left(kShownLineChars) + QByteArray::fromStdString(text::cp932("…"));
    QCOMPARE(QByteArray::fromStdString(run.view.sendLog[1]), shownHuge);
    QCOMPARE(QByteArray::fromStdString(run.view.rawLog), joined({line(0), shownHuge, line(2)}));

    // Growing behind the long line keeps the view cut and whole.
    run.write({line(0), huge, line(2), line(3)});
    run.follower.tick();
    QCOMPARE(QByteArray::fromStdString(run.view.rawLog),
             joined({line(0), shownHuge, line(2), line(3)}));
}

void TestFollowerMemory::cutOfShownLines_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray ellipsis = QByteArray::fromStdString(text::cp932("…"));
    const QByteArray kanji = QByteArray::fromStdString(text::cp932("速"));
    QTest::newRow("short lines as they are") << QByteArray("a\r\nb\nc") << QByteArray("a\r\nb\nc");
    QTest::newRow("exactly 2,000") << QByteArray(2000, 'a') << QByteArray(2000, 'a');
    QTest::newRow("2,001 cut") << QByteArray(2001, 'a') << QByteArray(2000, 'a') + ellipsis;
    QTest::newRow("double-byte characters count once")
        << kanji.repeated(1500) << kanji.repeated(1500);
    QTest::newRow("double-byte cut on a whole character")
        << kanji.repeated(2500) << kanji.repeated(2000) + ellipsis;
    QTest::newRow("only the long line, breaks kept")
        << "x\r\n" + QByteArray(3000, 'b') + "\r\ny"
        << "x\r\n" + QByteArray(2000, 'b') + ellipsis + "\r\ny";
}

void TestFollowerMemory::cutOfShownLines() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(cutLongLines(input.toStdString())), expected);
    // The quick test may say yes to a line that then needs no cut, never no to one that does.
    if (input != expected) QVERIFY(hasLongLine(input.toStdString()));
}

void TestFollowerMemory::baseUrlOfTheLearnedUrl_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("base");
    QTest::newRow("learned status script URL")
        << QByteArray("http://127.0.0.1:8080/zefa/pravelon.php?")
        << QByteArray("http://127.0.0.1:8080/zefa/");
    QTest::newRow("script at the server's root")
        << QByteArray("https://example.invalid/pravelon.php?")
        << QByteArray("https://example.invalid/");
    QTest::newRow("a folder as it is")
        << QByteArray("http://127.0.0.1/zefa/") << QByteArray("http://127.0.0.1/zefa/");
    QTest::newRow("a query already begun")
        << QByteArray("http://h/zefa/p.php?a=1&") << QByteArray("http://h/zefa/p.php?a=1&");
    QTest::newRow("no script, only a host") << QByteArray("http://h?") << QByteArray("http://h?");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestFollowerMemory::baseUrlOfTheLearnedUrl() {
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, base);
    QCOMPARE(QByteArray::fromStdString(baseUrlOf(field.toStdString())), base);
}

QTEST_GUILESS_MAIN(TestFollowerMemory)
#include "tst_follower_memory.moc"
