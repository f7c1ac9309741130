// The upload page of the real main window, driven as the operator drives it: the file field
// double-clicked, the start button clicked, and the follower's timer fired by hand, with fake
// services in virtual time and the web log in a temporary Wine prefix.

#include <QDir>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include "app/main_window.h"
#include "controls/cute_button.h"
#include "controls/edit_field.h"
#include "controls/memo_field.h"
#include "controls/radio_group.h"
#include "platform/cp932_text.h"
#include "support/fakes.h"
#include "support/window_rig.h"

namespace {

// The texts below are compared letter by letter with what the window shows, so a change of wording
// there has to be made here too. kStart stands on the button while the follower is stopped,
// kSending while it runs.
const QString kStart = QStringLiteral("速報データ送信開始");
const QString kSending = QStringLiteral("速報データ送信中");
const QString kNoCategory = QStringLiteral("種目を指定してください。");
const QString kRetryQuestion = QStringLiteral("送信に失敗しました、リトライしますか？");
const QString kRetryCaption = QStringLiteral("確認してください。");
const QColor kYellow(255, 255, 0);

// A second log beside the one writeLog makes by default, for the tests that change files. The name
// holds double-byte characters, so a path that loses its CP932 encoding on the way through the
// window no longer matches.
const std::string kOtherPath =
    sokuho::text::cp932("C:\\ZEFA Apli\\Alpine\\Weblog\\20261215\\回転2本目.txt");

// It ends in the question mark, so report() can add the first parameter straight after it.
const QByteArray kBase = "http://127.0.0.1:8080/zefa/pravelon.php?";

// Builds one log line without its line end. The bib is padded to three digits, so 1 gives
// "zek=001" and 201 stays "zek=201". The caller passes rest without a leading "&", since one is
// put in here.
QByteArray report(const QByteArray& code, int bib, const QByteArray& rest) {
    return kBase + "tcode=" + code + "&zek=" + QByteArray::number(bib).rightJustified(3, '0') +
           "&" + rest;
}

// Ends the last line too, so a file of n lines is n complete lines. The follower still holds the
// last one back until another follows it: three lines written here mean two sent in the next tick.
QByteArray crlf(const QList<QByteArray>& lines) {
    return lines.join("\r\n") + "\r\n";
}

// Keeps the CP932 bytes as they are; nothing is converted to Unicode here, so the result can be
// joined into a log line.
QByteArray bytes(const std::string& s) {
    return QByteArray::fromStdString(s);
}

// The file's text as the raw log view shows it: every CR LF, CR or LF ends a line.
QString asShown(const QByteArray& file) {
    QString text = sokuho::text::toUnicode(std::string_view(file.constData(), file.size()));
    // The pair has to go first. With the lone CR replaced first, "a\r\nb" would become "a\n\nb"
    // and show an empty line that the view does not have.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// One run of the program on fakes.
struct Rig : sokuho::test::WindowRig<sokuho::test::FakeServices> {
    QString text(const char* field) const { return get<QLineEdit>(field)->text(); }
    TCuteButton* startButton() const { return get<TCuteButton>("CuteButton1"); }

    // An empty memo gives a list of one empty string, not an empty list, because split() returns
    // the whole text when it finds no separator.
    QStringList lines(const char* memo) const {
        return get<MemoField>(memo)->toPlainText().split(QLatin1Char('\n'));
    }
    QStringList sendLog() const { return lines("Memo1").mid(1); }  // below its first line
    // Tests count summaries by size(), so an empty memo has to give an empty list here; split()
    // alone would report one summary where there is none.
    QStringList summaries() const {
        const QString all = get<MemoField>("Memlog2")->toPlainText();
        return all.isEmpty() ? QStringList() : all.split(QLatin1Char('\n'));
    }
    QString rawLog() const { return get<MemoField>("Memlog")->toPlainText(); }
    // The navigator keeps the URLs as CP932 bytes. They are turned into Unicode so that they can
    // be compared directly with the lines of the send log.
    QStringList sentUrls() const {
        QStringList out;
        for (const std::string& url : navigator.sent) out << sokuho::text::toUnicode(url);
        return out;
    }
};

// What the operator sees of the start button.
struct Face {
    QString caption;
    QColor color;
    bool timerActive;
};

// Copies the values at the moment of the call. retryPrompt calls it from inside the question
// callback and checks the copy after the tick, when the button and the timer may have changed
// again.
Face faceOf(const Rig& rig) {
    return {rig.startButton()->caption(), rig.startButton()->color(), rig.timer()->isActive()};
}

// The time at the end differs from run to run, so the line itself is compared exactly and the
// stamp by its shape. "&send=9:05:07" matches and "&send=9:5:07" does not; anything left between
// the line and the stamp fails as well.
bool sentAs(const QString& url, const QByteArray& line) {
    static const QRegularExpression stamp(QStringLiteral("^&send=\\d{1,2}:\\d\\d:\\d\\d$"));
    const QString unicodeLine = sokuho::text::toUnicode(line.toStdString());
    return url.startsWith(unicodeLine) && stamp.match(url.mid(unicodeLine.size())).hasMatch();
}

}  // namespace

// Each test builds its own Rig, so no window, log file or queued answer passes from one test to
// the next. Qt Test runs a slot once per row of the slot with the same name and "_data".
class TestWindowUpload : public QObject {
    Q_OBJECT

private slots:
    void noCategoryOnlyAsks();
    void dialogFolder_data();
    void dialogFolder();
    void chosenFileFillsTheFields_data();
    void chosenFileFillsTheFields();
    void startButtonSwitches();
    void tickFillsTheControls();
    void rawLogShowsTheFile_data();
    void rawLogShowsTheFile();
    void rawLogGrowsWithoutReset();
    void hiddenRawLogCatchesUpWhenShown();
    void retryPrompt_data();
    void retryPrompt();
    void operatorBetweenTwoLines_data();
    void operatorBetweenTwoLines();
    void startedWithoutFile();
};

// Without a category there is no folder to open, so the double click has to end at the message.
// The follower is started first to show that this early end does not stop it, unlike a cancelled
// dialog.
void TestWindowUpload::noCategoryOnlyAsks() {
    Rig rig;
    // The settings have to be stored before start(), as the window takes the category from them
    // when it comes up. -1 is the radio group's index for no choice.
    rig.storeSettings("[Form]\r\nSector=-1\r\n");
    QVERIFY(rig.start());
    QCOMPARE(rig.get<RadioGroup>("RGcate")->itemIndex(), -1);
    rig.clickStart();  // following nothing, but running
    const QString path = rig.writeLog(crlf({report("AL2026121501", 1, "run=1")}));
    // An answer is queued although no dialog is expected. Should one open after all, it would
    // return a real file and the checks on Edit1 and the fields would notice.
    rig.dialogs.fileAnswers = {path};

    // These fields are filled already by the program, so their values are kept for comparison
    // instead of being expected empty.
    const QString edit4 = rig.text("Edit4"), edit5 = rig.text("Edit5");

    rig.doubleClickFileField();

    QCOMPARE(rig.dialogs.messages, QStringList{kNoCategory});
    QVERIFY(rig.dialogs.openFolders.isEmpty());
    // Nothing else: the follower runs on as before and no field changed.
    QVERIFY(rig.text("Edit1").isEmpty());
    QCOMPARE(rig.startButton()->caption(), kSending);
    QCOMPARE(rig.startButton()->color(), kYellow);
    QVERIFY(rig.timer()->isActive());
    QCOMPARE(rig.text("Edit4"), edit4);
    QCOMPARE(rig.text("Edit5"), edit5);
    QVERIFY(rig.dialogs.errors.isEmpty());
}

// The category is the index in RGcate: 0 leads to the Alpine tree and 1 to the Cross tree. The day
// folder belongs to the rig's date of 15 December 2026 and is expected just when it exists;
// otherwise the Weblog folder above it.
void TestWindowUpload::dialogFolder_data() {
    QTest::addColumn<int>("category");
    QTest::addColumn<bool>("dayFolder");
    QTest::addColumn<QByteArray>("folder");
    QTest::newRow("AL, today's folder")
        << 0 << true << QByteArray("C:\\ZEFA Apli\\Alpine\\Weblog\\20261215");
    QTest::newRow("CC, today's folder")
        << 1 << true << QByteArray("C:\\ZEFA Apli\\Cross\\Weblog\\20261215");
    QTest::newRow("AL, no folder for today")
        << 0 << false << QByteArray("C:\\ZEFA Apli\\Alpine\\Weblog");
    QTest::newRow("CC, no folder for today")
        << 1 << false << QByteArray("C:\\ZEFA Apli\\Cross\\Weblog");
}

// Checks the folder the dialog opens in, so the dialog itself is cancelled. The category is chosen
// after the start by a real click, which shows that the folder follows the current choice and not
// the stored one.
void TestWindowUpload::dialogFolder() {
    QFETCH(int, category);
    QFETCH(bool, dayFolder);
    QFETCH(QByteArray, folder);
    Rig rig;
    QVERIFY(rig.start());
    // Yesterday's folder is there either way; it is no fallback.
    rig.prefix.makeFolder(category == 0 ? "C:\\ZEFA Apli\\Alpine\\Weblog\\20261214"
                                        : "C:\\ZEFA Apli\\Cross\\Weblog\\20261214");
    if (dayFolder) rig.prefix.makeFolder(folder.toStdString());
    QTest::mouseClick(rig.get<RadioGroup>("RGcate")->button(category), Qt::LeftButton);
    // Makes sure the click has landed; otherwise a wrong folder below could come from a missed
    // button.
    QCOMPARE(rig.get<RadioGroup>("RGcate")->itemIndex(), category);

    rig.doubleClickFileField();  // cancelled

    // The folder in the row is a Windows path, while the dialog gets a path of the host system, so
    // prefix.local() translates it into the temporary prefix.
    QCOMPARE(rig.dialogs.openFolders, QStringList{rig.prefix.local(folder.toStdString())});
    QVERIFY(rig.dialogs.messages.isEmpty());
}

// Two questions are crossed here: whether the follower was running, and whether a file was chosen.
// The cancel row starts from a running follower because there the old file's race code is still in
// the fields to be checked.
void TestWindowUpload::chosenFileFillsTheFields_data() {
    QTest::addColumn<bool>("following");  // the follower runs when the field is double-clicked
    QTest::addColumn<bool>("cancel");
    QTest::newRow("chosen while stopped") << false << false;
    QTest::newRow("chosen while following") << true << false;
    QTest::newRow("cancelled while following") << true << true;
}

// Opening the dialog stops the follower and resets the button whatever the answer is. The answer
// then decides whether the fields move to the new file or the path and the caption are left empty.
void TestWindowUpload::chosenFileFillsTheFields() {
    QFETCH(bool, following);
    QFETCH(bool, cancel);
    Rig rig;
    QVERIFY(rig.start());
    const QByteArray first = report("AL2026121501", 1, "status=NEXTSTN&run=1");
    if (following) {
        // Three lines are written and the third has no successor, so one tick sends two and leaves
        // the cursor at 2. This gives the later check for 0 something to reset.
        QVERIFY(
            rig.follow(rig.writeLog(crlf({first, report("AL2026121501", 1, "status=START-1&run=1"),
                                          report("AL2026121501", 2, "status=NEXTSTN&run=1")}))));
        QVERIFY(rig.elapse());
        QCOMPARE(rig.window->nextLine(), 2);
    }
    // Black is what the button is expected to have in the end, so it is made red first; without
    // this the check below would pass even if nothing were reset.
    rig.startButton()->setFontColor(Qt::red);
    const QString other =
        rig.writeLog(crlf({report("CC2026121507", 9, "status=NEXTSTN&run=2")}), kOtherPath);

    rig.doubleClickFileField(cancel ? QString() : other);

    // follow() goes through the dialog itself, so a rig that was following has opened it once
    // before the double click of this test.
    QCOMPARE(rig.dialogs.openFolders.size(), following ? 2 : 1);
    QCOMPARE(rig.startButton()->color(), TCuteButton::btnFace);
    QCOMPARE(rig.startButton()->fontColor(), QColor(Qt::black));
    QVERIFY(!rig.timer()->isActive());
    // After a cancel the path and even the caption are empty, and the timer is off. The race code
    // stays because it was read from the old file and no new one has replaced it.
    if (cancel) {
        QVERIFY(rig.text("Edit1").isEmpty());
        QVERIFY(rig.startButton()->caption().isEmpty());
        QCOMPARE(rig.text("Edit4"), QStringLiteral("AL2026121501"));  // from the old file
        return;
    }
    // The path keeps its Japanese name through the field's CP932 text.
    QCOMPARE(rig.text("Edit1"), QDir::toNativeSeparators(other));
    QCOMPARE(rig.startButton()->caption(), kStart);
    // The cursor is back at the first line and the race code is already that of the new file,
    // although no tick has run since the choice. Both come from the choice itself.
    QCOMPARE(rig.window->nextLine(), 0);
    QCOMPARE(rig.text("Edit4"), QStringLiteral("CC2026121507"));
    QCOMPARE(rig.text("Edit7"), QStringLiteral("CC2026121507"));
    // The address is a template for the manual page: the race code is filled in, while zek and
    // tdummy are there without values.
    QCOMPARE(
        rig.text("Edit5"),
        QStringLiteral("http://127.0.0.1:8080/zefa/pravelon.php?tcode=CC2026121507&zek&tdummy="));

    // Started again, it follows the new file from its first line.
    QVERIFY(rig.appendLog(report("CC2026121507", 9, "status=START-2&run=2") + "\r\n", kOtherPath));
    rig.clickStart();
    QVERIFY(rig.elapse());
    // The navigator keeps what went out before the change of file: two lines of the old file and
    // one of the new make 3, or 1 when nothing was followed earlier.
    QCOMPARE(rig.sentUrls().size(), following ? 3 : 1);
    QVERIFY(sentAs(rig.sentUrls().last(), report("CC2026121507", 9, "status=NEXTSTN&run=2")));
}

// One button does both jobs, so each click is checked for the caption, the colour and the timer
// together. The three have to change as one, since the operator judges by the button whether data
// is going out.
void TestWindowUpload::startButtonSwitches() {
    Rig rig;
    QVERIFY(rig.start());
    QCOMPARE(rig.startButton()->caption(), kStart);
    QVERIFY(!rig.timer()->isActive());

    rig.clickStart();
    QCOMPARE(rig.startButton()->caption(), kSending);
    QCOMPARE(rig.startButton()->color(), kYellow);
    QVERIFY(rig.timer()->isActive());
    // The interval is in milliseconds. The tests do not wait for it; elapse() brings the tick
    // about in virtual time.
    QCOMPARE(rig.timer()->interval(), 500);

    rig.clickStart();
    QCOMPARE(rig.startButton()->caption(), kStart);
    QCOMPARE(rig.startButton()->color(), TCuteButton::btnFace);
    QVERIFY(!rig.timer()->isActive());
    QVERIFY(rig.dialogs.errors.isEmpty());
}

// Follows one file through two ticks and checks the send log, the summaries, the manual fields and
// the learned URL. The values seen during a send are recorded by a callback, as they are
// overwritten by the next line.
void TestWindowUpload::tickFillsTheControls() {
    Rig rig;
    QVERIFY(rig.start());
    // The lines change race code and run on the way, so a field that is filled once and then left
    // alone would be caught. Five lines with the last held back make four sends.
    const QList<QByteArray> lines{
        report("AL2026121501", 1, "status=NEXTSTN&run=1"),
        report("AL2026121501", 1, "st1= 1:21.77&st2=&ttime= 1:21.77&fl=F&run=1&status=FINISH1"),
        report("AL2026121502", 1,
               "st1= 1:21.77&st2= 1:04.13&ttime= 2:25.90&fl2=F&run=2&status=FINISH2"),
        // No bib: echoed, but no summary. Its Japanese text crosses the widget edge.
        "http://127.0.0.1:8080/zefa/settaikai.php?tcode=AL2026121502&run=2&memo=" +
            bytes(sokuho::text::cp932("大回転")),
        report("AL2026121502", 2, "status=NEXTSTN&run=2"),  // last: waits for a successor
    };
    QVERIFY(rig.follow(rig.writeLog(crlf(lines))));

    // What the manual pages show while each line goes out.
    struct Seen {
        QString edit2, edit4, edit7;
        int run;
    };
    std::vector<Seen> seen;
    // Runs inside each navigation, so it records the fields as they stand while that line is on
    // its way. Read after the tick, they would show just the state after the last line.
    rig.navigator.onNavigate = [&](const std::string&) {
        seen.push_back({rig.text("Edit2"), rig.text("Edit4"), rig.text("Edit7"),
                        rig.get<RadioGroup>("RGrun2")->itemIndex()});
    };

    QVERIFY(rig.elapse());

    QCOMPARE(rig.navigator.sent.size(), size_t(4));
    for (int i = 0; i < 4; ++i)
        QVERIFY2(sentAs(rig.sentUrls()[i], lines[i]), qPrintable(rig.sentUrls()[i]));
    // The send log repeats the URL with its time stamp, so both lists have to agree to the letter
    // and in the same order.
    QCOMPARE(rig.sendLog(), rig.sentUrls());
    QVERIFY(rig.sendLog()[3].contains(QStringLiteral("&memo=大回転&send=")));
    // Three summaries for four sent lines, as the fourth has no bib. A line without a time leaves
    // the time blank; the FINISH1 line gives st1, 1:21.77, and the FINISH2 line gives st2,
    // 1:04.13, not the total of 2:25.90.
    QCOMPARE(rig.summaries(),
             (QStringList{QStringLiteral("ビブナンバー 001  １本目タイム  "),
                          QStringLiteral("ビブナンバー 001  １本目タイム  1:21.77 "),
                          QStringLiteral("ビブナンバー 001  ２本目タイム  1:04.13 ")}));

    // Edit2 counts from 0 and moves on after the send: it reads 0 while the first line goes out
    // and 4 once the fourth is done. The radio index is one below the run, so run=2 is item 1.
    const QStringList edit2{"0", "1", "2", "3"};
    const QStringList codes{"AL2026121501", "AL2026121501", "AL2026121502", "AL2026121502"};
    const QList<int> runs{0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(seen[i].edit2, edit2[i]);
        QCOMPARE(seen[i].edit4, codes[i]);
        QCOMPARE(seen[i].edit7, codes[i]);
        QCOMPARE(seen[i].run, runs[i]);
    }
    QCOMPARE(rig.text("Edit2"), QStringLiteral("4"));
    QCOMPARE(rig.window->nextLine(), 4);

    // The status script URL is learned into the base URL field, not into TargetURL.
    QCOMPARE(rig.text("Edurl"), QStringLiteral("http://127.0.0.1:8080/zefa/pravelon.php?"));
    // The learned address ends at the question mark and comes from the pravelon.php lines. The
    // settaikai.php line, sent last, has not replaced it.
    QCOMPARE(rig.window->logBaseUrl(), std::string("http://127.0.0.1:8080/zefa/pravelon.php?"));
    QCOMPARE(rig.window->targetUrl(), std::string("http://127.0.0.1/zefa/"));

    QVERIFY(rig.timer()->isActive());
    QCOMPARE(rig.startButton()->caption(), kSending);

    // The file grows: only the line that now has a successor goes, and the learned URL stays
    // even after the operator put another text into the field.
    rig.get<QLineEdit>("Edurl")->setText(QStringLiteral("http://127.0.0.1/zefa/"));
    // The file had five lines with four sent. With a sixth the fifth has its successor and goes;
    // the sixth now waits, so the count rises to 5 and not to 6.
    QVERIFY(rig.appendLog(report("AL2026121502", 2, "status=START-2&run=2") + "\r\n"));
    QVERIFY(rig.elapse());
    QCOMPARE(rig.navigator.sent.size(), size_t(5));
    QVERIFY(sentAs(rig.sentUrls().last(), lines[4]));
    QCOMPARE(rig.sendLog(), rig.sentUrls());
    QCOMPARE(rig.text("Edit2"), QStringLiteral("5"));
    // The operator's text survives the tick and the window still holds the learned address, so the
    // field and the stored value are separate after the first learning.
    QCOMPARE(rig.text("Edurl"), QStringLiteral("http://127.0.0.1/zefa/"));
    QCOMPARE(rig.window->logBaseUrl(), std::string("http://127.0.0.1:8080/zefa/pravelon.php?"));
    QVERIFY(rig.dialogs.errors.isEmpty());
}

void TestWindowUpload::rawLogShowsTheFile_data() {
    // Each row: the file's content at each tick.
    QTest::addColumn<QList<QByteArray>>("contents");
    const QByteArray a = report("AL2026121501", 1, "run=1");
    const QByteArray b = report("AL2026121501", 2, "run=1");
    const QByteArray c = report("AL2026121501", 3, "run=1");
    const QByteArray jp = bytes(sokuho::text::cp932("&memo=大回転"));
    QTest::newRow("CR LF, growing") << QList<QByteArray>{a + "\r\n", a + "\r\n" + b + "\r\n",
                                                         a + "\r\n" + b + "\r\n" + c + "\r\n"};
    QTest::newRow("LF") << QList<QByteArray>{a + "\n" + b + "\n", a + "\n" + b + "\n" + c + "\n"};
    QTest::newRow("CR") << QList<QByteArray>{a + "\r" + b + "\r", a + "\r" + b + "\r" + c + "\r"};
    // The first content ends in a CR that already shows as a line end. When its LF arrives in the
    // next tick, the two are one line end, so no empty line may appear between a and b.
    QTest::newRow("read between CR and LF")
        << QList<QByteArray>{a + "\r", a + "\r\n" + b + "\r", a + "\r\n" + b + "\r\n" + c};
    // The first tick shows 20 bytes of b. The next must continue that same line and not start a
    // new one.
    QTest::newRow("read inside a line")
        << QList<QByteArray>{a + "\r\n" + b.left(20), a + "\r\n" + b + "\r\n" + c + "\r\n"};
    // Each of the three characters takes two bytes in CP932, so leaving out one byte cuts the last
    // in half. When the other half arrives, the text shown for the lone byte has to be replaced by
    // the real character.
    QTest::newRow("read inside a double-byte character")
        << QList<QByteArray>{a + jp.left(jp.size() - 1), a + jp + "\r\n" + b + "\r\n"};
    QTest::newRow("file rewritten, shorter")
        << QList<QByteArray>{a + "\r\n" + b + "\r\n" + c + "\r\n", c + "\r\n"};
    // The new file is longer than the old one and begins with the same line, so neither its size
    // nor its first line tells that it was rewritten. Adding just the bytes past the old size
    // would leave the old middle on show.
    QTest::newRow("file rewritten, same start, other middle")
        << QList<QByteArray>{a + "\r\n" + b + "\r\n", a + "\r\n" + c + "\r\n" + b + "\r\n"};
    QTest::newRow("emptied") << QList<QByteArray>{a + "\r\n" + b + "\r\n", QByteArray()};
}

// After each tick the view has to equal the file's whole text, however it got there. Whether it
// added to the text or set it anew is left to rawLogGrowsWithoutReset.
void TestWindowUpload::rawLogShowsTheFile() {
    QFETCH(QList<QByteArray>, contents);
    Rig rig;
    QVERIFY(rig.start());
    rig.showRawLog();
    QVERIFY(rig.follow(rig.writeLog(contents.front())));
    for (const QByteArray& content : contents) {
        // The first round writes the content that is there already, so the first tick sees the
        // first content and each later tick the next one.
        rig.writeLog(content);
        QVERIFY(rig.elapse());
        QCOMPARE(rig.rawLog(), asShown(content));
    }
}

// A reset would show the right text too, so the text alone proves nothing. The document's change
// signals are watched instead, to see that a longer file is appended to.
void TestWindowUpload::rawLogGrowsWithoutReset() {
    Rig rig;
    QVERIFY(rig.start());
    QByteArray file;
    for (int bib = 1; bib <= 200; ++bib) file += report("AL2026121501", bib, "run=1") + "\r\n";
    rig.showRawLog();
    QVERIFY(rig.follow(rig.writeLog(file)));
    QVERIFY(rig.elapse());
    QCOMPARE(rig.rawLog(), asShown(file));

    QTextDocument* doc = rig.get<MemoField>("Memlog")->document();
    // The signal carries the position, the characters removed and the characters added. The spy is
    // set up after the first fill, so that fill is not counted.
    QSignalSpy changes(doc, &QTextDocument::contentsChange);
    // Qt counts the closing paragraph mark as a character. A text of "ab" has a count of 3 and its
    // end is position 2, hence the before - 1 in the check below.
    const int before = doc->characterCount();
    const QByteArray tail = report("AL2026121501", 201, "run=1") + "\r\n";
    QVERIFY(rig.appendLog(tail));
    QVERIFY(rig.elapse());

    QCOMPARE(rig.rawLog(), asShown(file + tail));
    // Without this the loop would pass with no change recorded at all.
    QVERIFY(!changes.isEmpty());
    for (const QList<QVariant>& change : changes) {
        QCOMPARE(change.at(1).toInt(), 0);  // nothing removed: no reset of the whole text
        QVERIFY(change.at(0).toInt() >= before - 1);
    }

    // A tick that finds the file unchanged leaves the view alone.
    changes.clear();
    QVERIFY(rig.elapse());
    QVERIFY(changes.isEmpty());
}

// While the raw log is hidden, ticks leave its text alone; showing it has to bring it up to date.
// That is tested for the first fill and again for a file that grew in the meantime.
void TestWindowUpload::hiddenRawLogCatchesUpWhenShown() {
    Rig rig;
    QVERIFY(rig.start());
    QByteArray file = report("AL2026121501", 1, "run=1") + "\r\n";
    QVERIFY(rig.follow(rig.writeLog(file)));
    QVERIFY(rig.elapse());
    QVERIFY(rig.rawLog().isEmpty());  // hidden at start: the file is not laid out for it

    rig.showRawLog();
    // No tick lies between showing the view and this check, so the showing itself has to fill it.
    QCOMPARE(rig.rawLog(), asShown(file));

    rig.hideRawLog();
    const QByteArray second = report("AL2026121501", 2, "run=1") + "\r\n";
    QVERIFY(rig.appendLog(second));
    QVERIFY(rig.elapse());
    QCOMPARE(rig.rawLog(), asShown(file));  // left as it was while hidden
    rig.showRawLog();
    QCOMPARE(rig.rawLog(), asShown(file + second));
}

void TestWindowUpload::retryPrompt_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("retry") << true;
    QTest::newRow("no retry") << false;
}

// The second of three lines fails once. With yes the timer runs on and the next tick repeats the
// line; with no the follower halts and the operator has to start it again. Both ways end with the
// same two lines sent.
void TestWindowUpload::retryPrompt() {
    QFETCH(bool, yes);
    Rig rig;
    QVERIFY(rig.start());
    const QList<QByteArray> lines{report("AL2026121501", 1, "status=START-1&run=1"),
                                  report("AL2026121501", 2, "status=START-1&run=1"),
                                  report("AL2026121501", 3, "status=START-1&run=1")};
    QVERIFY(rig.follow(rig.writeLog(crlf(lines))));
    // Fails the line of bib 002 until a question has been recorded, so the first try fails and the
    // repeat after the answer goes through.
    rig.navigator.failWhen = [&](const std::string& url) {
        return sokuho::text::pos("zek=002", url) > 0 && rig.dialogs.questions.isEmpty();
    };
    rig.dialogs.yesNoAnswers = {yes};
    Face asked{};
    // The state during the question has to be taken here, as by the end of the tick the timer may
    // be running again.
    rig.dialogs.onAsk = [&] { asked = faceOf(rig); };

    QVERIFY(rig.elapse());

    QCOMPARE(rig.dialogs.questions, QStringList{kRetryQuestion});
    QCOMPARE(rig.dialogs.captions, QStringList{kRetryCaption});
    QVERIFY(!asked.timerActive);  // no tick can come while the box is up
    QCOMPARE(asked.caption, kSending);
    // The failed line is neither echoed nor summed up; the cursor stays on it.
    QCOMPARE(rig.sendLog().size(), 1);
    QCOMPARE(rig.summaries().size(), 1);
    QCOMPARE(rig.window->nextLine(), 1);
    QCOMPARE(rig.text("Edit2"), QStringLiteral("1"));
    // The answer no stops the timer but leaves the caption and the yellow as they were, so the
    // button looks the same in both rows.
    QCOMPARE(rig.timer()->isActive(), yes);
    QCOMPARE(rig.startButton()->caption(), kSending);
    QCOMPARE(rig.startButton()->color(), kYellow);

    if (!yes) {
        // Halted: the first click shows the start caption, the second starts again.
        QVERIFY(!rig.elapse());
        rig.clickStart();
        QCOMPARE(rig.startButton()->caption(), kStart);
        QVERIFY(!rig.timer()->isActive());
        rig.clickStart();
    }
    QVERIFY(rig.elapse());
    QCOMPARE(rig.sendLog(), rig.sentUrls());
    // The failed try is not in sent: the line before it and the repeated line make 2, and the
    // third line waits for a successor.
    QCOMPARE(rig.navigator.sent.size(), size_t(2));
    QVERIFY(sentAs(rig.sentUrls()[1], lines[1]));
    QCOMPARE(rig.window->nextLine(), 2);
    QVERIFY(rig.dialogs.errors.isEmpty());
}

// After a stop the cursor is past the finished line, at 1, and a restart keeps it there. Another
// file puts it back to 0, and the line just finished must not move it on to 1.
void TestWindowUpload::operatorBetweenTwoLines_data() {
    QTest::addColumn<QString>("act");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("timerActive");
    QTest::addColumn<int>("nextLine");
    QTest::newRow("stop click") << "stop" << kStart << false << 1;
    QTest::newRow("stop and start again") << "stop, start" << kSending << true << 1;
    QTest::newRow("another file") << "file" << kStart << false << 0;
}

// The program lets events through between two lines, so a click can change the follower's state in
// the middle of a tick. The tick has to notice that and not go on with a cursor or a file that is
// no longer current.
void TestWindowUpload::operatorBetweenTwoLines() {
    QFETCH(QString, act);
    QFETCH(QString, caption);
    QFETCH(bool, timerActive);
    QFETCH(int, nextLine);
    Rig rig;
    QVERIFY(rig.start());
    QList<QByteArray> lines;
    for (int bib = 1; bib <= 4; ++bib) lines << report("AL2026121501", bib, "status=START-1&run=1");
    QVERIFY(rig.follow(rig.writeLog(crlf(lines))));
    QList<QByteArray> others;
    for (int bib = 21; bib <= 23; ++bib)
        others << report("AL2026121502", bib, "status=START-2&run=2");
    const QString other = rig.writeLog(crlf(others), kOtherPath);

    // The operator acts at the first pump, between the first and the second line.
    bool first = true;
    rig.waiter.onPump = [&] {
        // The pump is called again later, also in the second tick. exchange() returns true the
        // first time and sets the flag to false, so the operator acts once.
        if (!std::exchange(first, false)) return;
        if (act == QLatin1String("file")) {
            rig.doubleClickFileField(other);
        } else {
            rig.clickStart();
            // "stop" takes one click and "stop, start" two. After the second the timer runs as
            // before, so the tick cannot tell from the timer alone that it was interrupted.
            if (act.contains(QLatin1String("start"))) rig.clickStart();
        }
    };

    QVERIFY(rig.elapse());

    // The line in hand is finished, then the tick ends.
    QCOMPARE(rig.sentUrls().size(), 1);
    QVERIFY(sentAs(rig.sentUrls()[0], lines[0]));
    QCOMPARE(rig.sendLog(), rig.sentUrls());
    QCOMPARE(rig.summaries().size(), 1);
    QCOMPARE(rig.startButton()->caption(), caption);
    QCOMPARE(rig.timer()->isActive(), timerActive);
    QCOMPARE(rig.window->nextLine(), nextLine);

    // Followed on, every line of the file now followed goes exactly once, in order.
    if (!timerActive) rig.clickStart();
    QVERIFY(rig.elapse());
    // Four lines leave three to send, the last being held back. In the row with another file,
    // lines[0] went out before the change, and of the three new lines the first two follow.
    const QList<QByteArray> expected = act == QLatin1String("file")
                                           ? QList<QByteArray>{lines[0], others[0], others[1]}
                                           : QList<QByteArray>{lines[0], lines[1], lines[2]};
    QCOMPARE(rig.sentUrls().size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) QVERIFY(sentAs(rig.sentUrls()[i], expected[i]));
    QCOMPARE(rig.sendLog(), rig.sentUrls());
    QVERIFY(rig.dialogs.errors.isEmpty());
}

// The follower may be started with no file chosen. A tick then finds nothing to send, which is no
// error, and the timer keeps running.
void TestWindowUpload::startedWithoutFile() {
    Rig rig;
    QVERIFY(rig.start());
    // Not a number on purpose: the tick has to put its own line count, 0, over whatever was typed
    // into the field.
    rig.get<QLineEdit>("Edit2")->setText(QStringLiteral("x"));
    rig.clickStart();

    QVERIFY(rig.elapse());

    QCOMPARE(rig.text("Edit2"), QStringLiteral("0"));
    QVERIFY(rig.navigator.urls.empty());
    QVERIFY(rig.timer()->isActive());
    QVERIFY(rig.rawLog().isEmpty());
}

// Creates the QApplication that widgets need before the tests run. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestWindowUpload)
#include "tst_window_upload.moc"
