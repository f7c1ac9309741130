// The status reports, the race designation and the direct sends, driven in the main window as
// the operator drives them: offscreen, with keys and clicks, against fake services.

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "controls/cute_button.h"
#include "controls/edit_field.h"
#include "controls/focus.h"
#include "controls/int_edit.h"
#include "controls/mask_edit.h"
#include "controls/page_control.h"
#include "controls/radio_group.h"
#include "platform/cp932_text.h"
#include "platform/error.h"
#include "support/fakes.h"
#include "support/window_rig.h"

using Urls = std::vector<std::string>;

// Lets the alias be a data column type, which urlFieldSendsOnEveryKey_data needs for its lists of
// expected sends. The macro has to stand at global scope, so it cannot move into the anonymous
// namespace below.
Q_DECLARE_METATYPE(Urls)

namespace {

// The dialog texts are compared whole, as one-entry lists, so a change of wording in the window or
// a second message box fails the tests.
const QString kNoRun = QStringLiteral("送信対象ファイルを指定しないと動作しません。");
const QString kSendFailed = QStringLiteral("送信に失敗しました。");
// Aqua with navy text is a button holding the focus; blue with white text is the same button at
// rest.
const QColor kAqua(0, 255, 255), kNavy(0, 0, 128), kBlue(0, 0, 255), kWhite(255, 255, 255);
const std::string kBase = "http://127.0.0.1/zefa/";  // the base URL with no settings file
const QString kRace = QStringLiteral("AL2026121501");
const std::string kStamp = "9:05:07";  // the fake clock's time in the long time format

// One run of the program on fakes.
struct Rig : sokuho::test::WindowRig<sokuho::test::FakeServices> {
    // The status page from the menu, with a race code and (unless -1) a run chosen.
    void openStatusPage(int run) {
        // The menu action comes first, and its queued events are run before any field is filled,
        // so a late focus change cannot disturb what the test does next.
        get<QAction>(QStringLiteral("N4"))->trigger();
        QCoreApplication::processEvents();  // the page control's queued focus repair
        get<EditField>(QStringLiteral("Edit7"))->setText(kRace);
        // The item index counts from 0 while the URLs count runs from 1, so index 1 appears as
        // run=2. With -1 the group is left as the window created it, with nothing chosen.
        if (run >= 0) get<RadioGroup>(QStringLiteral("RGrun2"))->setItemIndex(run);
    }

    // Before anything is shown in it, this field's text is its own object name. A comparison with
    // "Edit6" therefore means that no URL was built or displayed.
    QString urlField() const { return get<EditField>(QStringLiteral("Edit6"))->text(); }
    // Holds refused attempts as well as successful ones, while sent() leaves the refused ones out.
    // Comparing both tells "never tried" (both empty) from "tried and refused" (only sent()
    // empty).
    const Urls& handed() const { return navigator.urls; }
    const Urls& sent() const { return navigator.sent; }
};

// The designed control that holds the focus (a radio group for one of its items).
QString focusedControl() {
    // Climbs from Qt's focus widget to the first ancestor with an object name, so an unnamed inner
    // widget is reported as the control that owns it. The result is empty when nothing has the
    // focus.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (!w->objectName().isEmpty()) return w->objectName();
    return {};
}

// Asked beside focusedControl() because the two answers have different sources,
// sokuho::logicalFocus and Qt itself. After a report both must name the same field. A null result
// becomes an empty name.
QString logicalFocusName(const QWidget* window) {
    const QWidget* w = sokuho::logicalFocus(window);
    return w ? w->objectName() : QString();
}

// Expected URLs are kept as byte strings, the form the navigator receives, while the URL field
// holds Unicode text. This conversion lets one expected value serve both checks.
QString unicode(const std::string& cp932) {
    return sokuho::text::toUnicode(cp932);
}

// The six report buttons with their bib fields.
void addReportButtons() {
    // The column names must match the QFETCH names in noRunSelected. The values are object names
    // that Rig::get looks up, so renaming a control in the window means changing its row here.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("bibField");
    QTest::newRow("next start") << "CtBstart"
                                << "intEdnext";
    QTest::newRow("did not start") << "CtBdns"
                                   << "intEdit1";
    QTest::newRow("did not finish") << "CtBdnf"
                                    << "intEdit2";
    QTest::newRow("disqualified") << "CtBdnq"
                                  << "intEdit3";
    QTest::newRow("on course") << "CtBcourse"
                               << "intEdit4";
    QTest::newRow("finish time") << "CuteButton20"
                                 << "intEdit8";
}

}  // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its rows. Each row builds its own Rig, so no focus, field text or recorded URL
// carries over from one row to the next. The tests act through keys and clicks, then compare what
// the fake navigator and the fake dialogs recorded with what the window shows.
class TestWindowReports : public QObject {
    Q_OBJECT

private slots:
    void noRunSelected_data();
    void noRunSelected();
    void keyboardPath_data();
    void keyboardPath();
    void bibThatDoesNotConvert_data();
    void bibThatDoesNotConvert();
    void failedSendShowsMessage_data();
    void failedSendShowsMessage();
    void raceDesignation_data();
    void raceDesignation();
    void urlFieldSendsOnEveryKey_data();
    void urlFieldSendsOnEveryKey();
    void directUrlFieldSendsOnEnter_data();
    void directUrlFieldSendsOnEnter();
    void failedKeySendReachesErrorBox_data();
    void failedKeySendReachesErrorBox();
};

void TestWindowReports::noRunSelected_data() {
    addReportButtons();
}

void TestWindowReports::noRunSelected() {
    QFETCH(QString, button);
    QFETCH(QString, bibField);
    Rig rig;
    QVERIFY(rig.start());
    rig.openStatusPage(-1);
    // A valid bib is set so that the missing run is the only reason for the report to stop.
    rig.get<TintEdit>(bibField)->setValue(5);
    auto* pressed = rig.get<TCuteButton>(button);

    QTest::mouseClick(pressed, Qt::LeftButton);

    QCOMPARE(rig.dialogs.messages, QStringList{kNoRun});
    // The focus goes to the next start bib field whichever of the six buttons was pressed, not to
    // the bib field of that button's own row.
    QCOMPARE(focusedControl(), QStringLiteral("intEdnext"));
    QCOMPARE(logicalFocusName(rig.window.get()), QStringLiteral("intEdnext"));
    QCOMPARE(pressed->color(), kBlue);  // the press highlighted it, the focus move undid it
    QCOMPARE(rig.urlField(), QStringLiteral("Edit6"));
    QVERIFY(rig.handed().empty());
    QVERIFY(rig.dialogs.errors.isEmpty());
}

void TestWindowReports::keyboardPath_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("bibField");
    QTest::addColumn<int>("run");
    QTest::addColumn<QString>("bib");   // typed over the selected text
    QTest::addColumn<QString>("time");  // typed into the time field (finish time only)
    QTest::addColumn<std::string>("url");
    QTest::addColumn<bool>("sent");

    // Each expected URL is written out in full, since the order of the parameters is checked as
    // well as their values. The send time comes last in every row.
    const std::string report = kBase + "pravelon.php?tcode=AL2026121501";
    const std::string send = "&send=" + kStamp;
    // Bibs are padded with zeros to three digits, so 5 becomes 005. This status carries no run
    // number; the run shows only in run=1.
    QTest::newRow("next start, first run")
        << "CtBstart"
        << "intEdnext" << 0 << "5" << QString() << report + "&zek=005&status=NEXTSTN&run=1" + send
        << true;
    // The chosen run appears twice: index 1 gives both the -2 at the end of the status and run=2.
    QTest::newRow("did not start, second run")
        << "CtBdns"
        << "intEdit1" << 1 << "7" << QString() << report + "&zek=007&status=DNSTT-2&run=2" + send
        << true;
    QTest::newRow("did not finish, second run")
        << "CtBdnf"
        << "intEdit2" << 1 << "7" << QString() << report + "&zek=007&status=DNFIN-2&run=2" + send
        << true;
    QTest::newRow("disqualified, second run")
        << "CtBdnq"
        << "intEdit3" << 1 << "12" << QString() << report + "&zek=012&status=DNQRF-2&run=2" + send
        << true;
    // Three digits are a minimum width, not a limit: 1234 goes out whole.
    QTest::newRow("on course, four digits")
        << "CtBcourse"
        << "intEdit4" << 0 << "1234" << QString()
        << report + "&zek=1234&status=START-1&run=1" + send << true;
    // Typing 12345 gives " 1:23.45" in the time field. st1 and ttime keep the leading blank, while
    // timeod is filled out to 00:01:23.45. The first run also sends st2 with no value, and altime
    // is the clock's time followed by .0000.
    QTest::newRow("finish time, first run")
        << "CuteButton20"
        << "intEdit8" << 0 << "8"
        << "12345"
        << report + "&zek=008&st1= 1:23.45&st2=&ttime= 1:23.45&fl=F&timeod=00:01:23.45" +
               "&altime=" + kStamp + ".0000&run=1&status=FINISH1" + send
        << true;
    // The second run leaves st1 out altogether and puts the time in st2. The flag and clock
    // parameters change their names to fl2 and altime2, and the status becomes FINISH2.
    QTest::newRow("finish time, second run")
        << "CuteButton20"
        << "intEdit8" << 1 << "8"
        << "12345"
        << report + "&zek=008&st2= 1:23.45&ttime= 1:23.45&fl2=F&timeod=00:01:23.45" +
               "&altime2=" + kStamp + ".0000&run=2&status=FINISH2" + send
        << true;
    // The time field's text keeps blanks in its empty places; both time texts come from it.
    QTest::newRow("finish time, time field left empty")
        << "CuteButton20"
        << "intEdit8" << 0 << "9" << QString()
        << report + "&zek=009&st1=         .&st2=&ttime=         .&fl=F&timeod=00:00:0:  ." +
               "&altime=" + kStamp + ".0000&run=1&status=FINISH1" + send
        << true;
    // Bib 0 is shown for checking and never sent, and says nothing.
    QTest::newRow("bib 0, next start") << "CtBstart"
                                       << "intEdnext" << 0 << "0" << QString()
                                       << report + "&zek=000&status=NEXTSTN&run=1" + send << false;
    QTest::newRow("bib 0, disqualified")
        << "CtBdnq"
        << "intEdit3" << 1 << "0" << QString() << report + "&zek=000&status=DNQRF-2&run=2" + send
        << false;
    QTest::newRow("bib 0, finish time")
        << "CuteButton20"
        << "intEdit8" << 1 << "0"
        << "12345"
        << report + "&zek=000&st2= 1:23.45&ttime= 1:23.45&fl2=F&timeod=00:01:23.45" +
               "&altime2=" + kStamp + ".0000&run=2&status=FINISH2" + send
        << false;
}

// Bib, Enter, Enter (for the finish time bib, Enter, time, Enter, Enter), as on the page.
void TestWindowReports::keyboardPath() {
    QFETCH(QString, button);
    QFETCH(QString, bibField);
    QFETCH(int, run);
    QFETCH(QString, bib);
    QFETCH(QString, time);
    QFETCH(std::string, url);
    QFETCH(bool, sent);
    Rig rig;
    QVERIFY(rig.start());
    rig.openStatusPage(run);
    auto* field = rig.get<TintEdit>(bibField);
    auto* target = rig.get<TCuteButton>(button);

    sokuho::giveFocus(field);
    QTest::keyClicks(field, bib);
    // Shows that the typed bib replaced the old content instead of being added to it.
    QCOMPARE(field->text(), bib);
    QTest::keyClick(field, Qt::Key_Return);
    // Only the finish time row has a stop between bib and button. Enter in its bib field leads to
    // the time field, and Enter there leads to the button.
    if (button == QStringLiteral("CuteButton20")) {
        auto* timeField = rig.get<MaskEdit>(QStringLiteral("MEdtime"));
        QCOMPARE(focusedControl(), QStringLiteral("MEdtime"));
        // An empty time types nothing, so in that row the field is passed with Enter alone.
        QTest::keyClicks(timeField, time);
        QTest::keyClick(timeField, Qt::Key_Return);
    }
    QCOMPARE(focusedControl(), button);
    // Reaching the button by Enter highlights it, before it has been pressed.
    QCOMPARE(target->color(), kAqua);
    QCOMPARE(target->fontColor(), kNavy);
    QTest::keyClick(target, Qt::Key_Return);

    // The URL is shown whether or not it is sent, so this check holds for the bib 0 rows too.
    QCOMPARE(rig.urlField(), unicode(url));
    // For bib 0 both lists must be empty: the report stops before the navigator is asked, which is
    // different from a refused send.
    QCOMPARE(rig.handed(), sent ? Urls{url} : Urls{});
    QCOMPARE(rig.sent(), sent ? Urls{url} : Urls{});
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(rig.dialogs.errors.isEmpty());
    // Back in the bib field with its text selected, the button plain again: the next bib is
    // typed at once.
    QCOMPARE(focusedControl(), bibField);
    QCOMPARE(logicalFocusName(rig.window.get()), bibField);
    QCOMPARE(field->selectedText(), field->text());
    QCOMPARE(target->color(), kBlue);
    QCOMPARE(target->fontColor(), kWhite);
}

void TestWindowReports::bibThatDoesNotConvert_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("bibField");
    QTest::addColumn<QString>("text");
    QTest::newRow("next start, empty") << "CtBstart"
                                       << "intEdnext" << QString();
    // One more than 2147483647, the largest signed 32-bit value, so the text is all digits and
    // still does not convert.
    QTest::newRow("on course, past 32 bits") << "CtBcourse"
                                             << "intEdit4"
                                             << "2147483648";
    QTest::newRow("finish time, empty") << "CuteButton20"
                                        << "intEdit8" << QString();
}

// The report is abandoned where the bib is read: the error box once, and nothing else changes.
void TestWindowReports::bibThatDoesNotConvert() {
    QFETCH(QString, button);
    QFETCH(QString, bibField);
    QFETCH(QString, text);
    Rig rig;
    QVERIFY(rig.start());
    // A run is chosen, so the no-run message of noRunSelected cannot be what stops the report.
    rig.openStatusPage(0);
    // The field is not left on the way to the button, so only the report meets the bad text.
    sokuho::giveFocus(rig.get(QStringLiteral("Edit7")));
    // The text is set directly because setValue takes a number and could not produce an empty or
    // too large entry.
    rig.get<TintEdit>(bibField)->setText(text);
    auto* pressed = rig.get<TCuteButton>(button);

    QTest::mouseClick(pressed, Qt::LeftButton);
    QCoreApplication::processEvents();  // an error raised when leaving a field arrives queued

    // The whole list is compared, so a second error arriving through the queue would fail the row.
    // For the empty field the expected text begins with two quotes and nothing between them.
    QCOMPARE(rig.dialogs.errors,
             QStringList{QStringLiteral("'%1' is not a valid integer value.").arg(text)});
    QVERIFY(rig.dialogs.messages.isEmpty());
    QCOMPARE(rig.urlField(), QStringLiteral("Edit6"));
    QVERIFY(rig.handed().empty());
    // The focus stays on the pressed button, whereas a completed report returns it to the bib
    // field.
    QCOMPARE(focusedControl(), button);
    QCOMPARE(rig.get<TintEdit>(bibField)->text(), text);
}

void TestWindowReports::failedSendShowsMessage_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<std::string>("url");
    QTest::newRow("next start") << "CtBstart"
                                << kBase + "pravelon.php?tcode=AL2026121501&zek=005&status=" +
                                       "NEXTSTN&run=1&send=" + kStamp;
    QTest::newRow("finish time") << "CuteButton20"
                                 << kBase + "pravelon.php?tcode=AL2026121501&zek=005&st1= 1:23.45" +
                                        "&st2=&ttime= 1:23.45&fl=F&timeod=00:01:23.45&altime=" +
                                        kStamp + ".0000&run=1&status=FINISH1&send=" + kStamp;
    QTest::newRow("race designation")
        << "CuteButton3" << kBase + "settaikai.php?tcode=AL2026121501&run=1&send=" + kStamp;
}

// The send is tried once; the URL stays in the URL field for a resend by key.
void TestWindowReports::failedSendShowsMessage() {
    QFETCH(QString, button);
    QFETCH(std::string, url);
    Rig rig;
    QVERIFY(rig.start());
    rig.openStatusPage(0);
    // One setup serves all three rows: each report button reads its own bib field, and the
    // designation's URL contains neither bib nor time.
    rig.get<TintEdit>(QStringLiteral("intEdnext"))->setValue(5);
    rig.get<TintEdit>(QStringLiteral("intEdit8"))->setValue(5);
    // Set without the leading blank, the time still reads back as " 1:23.45", as the expected URL
    // shows.
    rig.get<MaskEdit>(QStringLiteral("MEdtime"))->setText(QStringLiteral("1:23.45"));
    // Makes the fake navigator refuse the next send only, so a second attempt would succeed and
    // appear in sent().
    rig.navigator.failNext = 1;

    QTest::mouseClick(rig.get<TCuteButton>(button), Qt::LeftButton);

    QCOMPARE(rig.dialogs.messages, QStringList{kSendFailed});
    QVERIFY(rig.dialogs.errors.isEmpty());
    // Exactly one entry here, with sent() empty, proves that the refused URL was not tried again.
    QCOMPARE(rig.handed(), Urls{url});
    QVERIFY(rig.sent().empty());
    QCOMPARE(rig.urlField(), unicode(url));
}

void TestWindowReports::raceDesignation_data() {
    QTest::addColumn<int>("run");
    QTest::addColumn<int>("key");  // 0: a mouse click on the button
    QTest::addColumn<bool>("sends");
    QTest::newRow("click, first run") << 0 << 0 << true;
    QTest::newRow("Enter, second run") << 1 << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter") << 0 << int(Qt::Key_Enter) << true;
    // Unlike the six reports, the designation does not insist on a run: with nothing chosen the
    // index is -1 and the URL carries run=0.
    QTest::newRow("Enter, no run selected") << -1 << int(Qt::Key_Return) << true;
    QTest::newRow("another key only edits") << 0 << int(Qt::Key_Backspace) << false;
}

// Enter in the race code field is the button's own click.
void TestWindowReports::raceDesignation() {
    QFETCH(int, run);
    QFETCH(int, key);
    QFETCH(bool, sends);
    Rig rig;
    QVERIFY(rig.start());
    rig.openStatusPage(run);
    auto* raceCode = rig.get<EditField>(QStringLiteral("Edit7"));
    auto* button = rig.get<TCuteButton>(QStringLiteral("CuteButton3"));
    // Counts the button's own signal, so Enter in the field must go through the button's click and
    // not through a separate send that happens to build the same URL.
    QSignalSpy clicks(button, &TCuteButton::clicked);
    sokuho::giveFocus(raceCode);
    // With the cursor at the end and no selection, Backspace removes exactly the last character,
    // which the final check relies on.
    raceCode->setCursorPosition(raceCode->text().size());

    if (key == 0)
        QTest::mouseClick(button, Qt::LeftButton);
    else
        QTest::keyClick(raceCode, Qt::Key(key));

    // The same index shift as in the reports: -1, 0 and 1 become run=0, run=1 and run=2.
    const std::string url = kBase +
                            "settaikai.php?tcode=AL2026121501&run=" + std::to_string(run + 1) +
                            "&send=" + kStamp;
    QCOMPARE(clicks.size(), sends ? 1 : 0);
    QCOMPARE(rig.sent(), sends ? Urls{url} : Urls{});
    QCOMPARE(rig.urlField(), sends ? unicode(url) : QStringLiteral("Edit6"));
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(rig.dialogs.errors.isEmpty());
    if (key != 0) {
        // The key then goes on to the field, and the focus stays there.
        QCOMPARE(focusedControl(), QStringLiteral("Edit7"));
        // Backspace leaves AL202612150. Enter sends and leaves the code unchanged.
        QCOMPARE(raceCode->text(), key == Qt::Key_Backspace ? kRace.chopped(1) : kRace);
    }
}

void TestWindowReports::urlFieldSendsOnEveryKey_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<Urls>("sent");  // one per key, the text from before that key
    QTest::addColumn<QString>("after");

    // The send happens before the key edits the text. Starting from U, the key a sends U, b sends
    // Ua and c sends Uab; the final Uabc is shown but not sent.
    QTestEventList typed;
    typed.addKeyClicks(QStringLiteral("abc"));
    QTest::newRow("three characters") << "U" << typed << Urls{"U", "Ua", "Uab"} << "Uabc";

    QTestEventList erased;
    erased.addKeyClick(Qt::Key_Backspace);
    erased.addKeyClick(Qt::Key_Backspace);
    QTest::newRow("backspace") << "Uab" << erased << Urls{"Uab", "Ua"} << "U";

    // Keys that leave the text alone send as well, even Shift by itself, so four keys give four
    // identical sends.
    QTestEventList moves;
    moves.addKeyClick(Qt::Key_Left);
    moves.addKeyClick(Qt::Key_Right);
    moves.addKeyClick(Qt::Key_Shift);
    moves.addKeyClick(Qt::Key_Return);
    QTest::newRow("arrows, shift and Enter") << "U" << moves << Urls{"U", "U", "U", "U"} << "U";

    // An empty field is no exception: the empty text is handed over as a URL, and only then does
    // the x appear.
    QTestEventList one;
    one.addKeyClick(Qt::Key_X);
    QTest::newRow("empty field") << "" << one << Urls{""} << "x";
}

void TestWindowReports::urlFieldSendsOnEveryKey() {
    QFETCH(QString, before);
    QFETCH(QTestEventList, keys);
    QFETCH(Urls, sent);
    QFETCH(QString, after);
    Rig rig;
    QVERIFY(rig.start());
    auto* urlField = rig.get<EditField>(QStringLiteral("Edit6"));
    urlField->setText(before);
    sokuho::giveFocus(urlField);
    // A selection left by taking the focus would be replaced by the first character typed.
    // Dropping it and moving the cursor to the end makes characters append and Backspace remove
    // the last one, as the rows expect.
    urlField->deselect();
    urlField->setCursorPosition(before.size());

    keys.simulate(urlField);

    // Compares number, order and content, so a skipped key, a doubled send or a send made after
    // the edit would all fail.
    QCOMPARE(rig.handed(), sent);
    QCOMPARE(urlField->text(), after);
    QCOMPARE(focusedControl(), QStringLiteral("Edit6"));
    QVERIFY(rig.dialogs.errors.isEmpty());
}

void TestWindowReports::directUrlFieldSendsOnEnter_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("sends");
    QTest::newRow("Enter") << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << true;
    // The Right key separates this field from the URL field, where the same key would send.
    QTest::newRow("another key") << int(Qt::Key_Right) << false;
}

void TestWindowReports::directUrlFieldSendsOnEnter() {
    QFETCH(int, key);
    QFETCH(bool, sends);
    Rig rig;
    QVERIFY(rig.start());
    // As the log file choice leaves it: a prefix of the first line, then "&tdummy=".
    const QString chosen =
        QStringLiteral("http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek&tdummy=");
    auto* direct = rig.get<EditField>(QStringLiteral("Edit5"));
    direct->setText(chosen);
    sokuho::giveFocus(direct);

    QTest::keyClick(direct, Qt::Key(key));

    // The send adds its own parameter and the time to whatever the field holds. The chosen text
    // already ends in &tdummy=, so the URL ends in &tdummy=&tdummy=9:05:07.
    const std::string url = chosen.toStdString() + "&tdummy=" + kStamp;
    QCOMPARE(rig.sent(), sends ? Urls{url} : Urls{});
    // The added part goes only into the sent URL, so another Enter starts again from the same text
    // and does not pile up time stamps.
    QCOMPARE(direct->text(), chosen);
    QCOMPARE(rig.urlField(), QStringLiteral("Edit6"));  // shown nowhere
    QCOMPARE(focusedControl(), QStringLiteral("Edit5"));
    QVERIFY(rig.dialogs.errors.isEmpty());
}

void TestWindowReports::failedKeySendReachesErrorBox_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<std::string>("url");
    // Both rows start from the same text: this field adds the time parameter before sending, while
    // the URL field sends its text exactly as it stands.
    QTest::newRow("direct URL field") << "Edit5"
                                      << "http://127.0.0.1/d?x=1&tdummy=" + kStamp;
    QTest::newRow("URL field") << "Edit6" << std::string("http://127.0.0.1/d?x=1");
}

// The two key sends have no message of their own: a refused send is an error of the handler.
void TestWindowReports::failedKeySendReachesErrorBox() {
    QFETCH(QString, field);
    QFETCH(std::string, url);
    Rig rig;
    QVERIFY(rig.start());
    auto* edit = rig.get<EditField>(field);
    edit->setText(QStringLiteral("http://127.0.0.1/d?x=1"));
    sokuho::giveFocus(edit);
    rig.navigator.failNext = 1;

    // Enter suits both rows, since it triggers the send in either field and changes the text of
    // neither.
    QTest::keyClick(edit, Qt::Key_Return);

    QCOMPARE(rig.handed(), Urls{url});
    // The refusal's own text arrives in the error box, and the send-failed message of the buttons
    // does not appear.
    QCOMPARE(rig.dialogs.errors, QStringList{QStringLiteral("connection refused.")});
    QVERIFY(rig.dialogs.messages.isEmpty());
    QCOMPARE(edit->text(), QStringLiteral("http://127.0.0.1/d?x=1"));
}

// The .moc include that follows is needed because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(TestWindowReports)
#include "tst_window_reports.moc"
