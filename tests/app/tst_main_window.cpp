// The main window driven as the operator drives it: offscreen, with keys and clicks, settings in
// a temporary Wine prefix and fake services.

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "app/main_window.h"
#include "controls/cute_button.h"
#include "controls/edit_field.h"
#include "controls/focus.h"
#include "controls/int_edit.h"
#include "controls/mask_edit.h"
#include "controls/memo_field.h"
#include "controls/page_control.h"
#include "controls/radio_group.h"
#include "platform/cp932_text.h"
#include "support/fakes.h"
#include "support/window_rig.h"

namespace {

// The folder of the settings file. A rig starts without it, so a test whose close must succeed
// makes it first or stores settings.
constexpr const char* kFolder = "C:\\ZEFA Apli\\Alpine";
const QString kAlpineTitle = QStringLiteral("アルペン競技速報データアップロード");
const QString kCrossCountryTitle = QStringLiteral("クロスカントリー競技速報データアップロード");
// The title shown when the stored sector selects neither sport, as with a negative number.
const QString kLayoutTitle = QStringLiteral("速報データアップロード");
// Aqua with navy text marks the highlighted button; blue with white text is its designed look.
const QColor kAqua(0, 255, 255), kNavy(0, 0, 128), kBlue(0, 0, 255), kWhite(255, 255, 255);

// One run of the program on fakes.
struct Rig : sokuho::test::WindowRig<sokuho::test::FakeServices> {
    QAction* action(const char* name) const { return get<QAction>(name); }
    PageControl* pages() const { return get<PageControl>("PageControl1"); }

    // The stored file as its lines, blank ones left out.
    QStringList storedLines() const {
        // A file that cannot be opened gives an empty list, so a comparison with expected lines
        // fails instead of stopping the run.
        QFile file(prefix.local(kSettingsPath));
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList lines;
        // Splitting at LF leaves the CR of a CRLF on the line; trimming takes it off together with
        // blanks at both ends. A test that cares about exact bytes therefore has to read the file
        // itself, as storedBytesComeBack() does.
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (!trimmed.isEmpty()) lines << sokuho::text::toUnicode(trimmed.toStdString());
        }
        return lines;
    }
    // The first line that begins with the key and "=" wins, whatever section it stands in, and
    // everything after that "=" is the value. A key stored empty gives an empty string, an absent
    // one "<missing>", so the two cannot be confused.
    QString storedValue(const QString& key) const {
        for (const QString& line : storedLines())
            if (line.startsWith(key + QLatin1Char('='))) return line.mid(key.size() + 1);
        return QStringLiteral("<missing>");
    }

    // The operator clicks into a field and types over what it holds.
    void typeInto(QLineEdit* field, const QString& text) {
        // The click gives the field the focus, and key events then replace the selection as typing
        // would, which setText() would not imitate. An empty `text` sends no key and leaves the
        // old content standing, selected.
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    // Alt, then Right to the menu bar item, then Return: the way an operator reaches a menu
    // without the mouse. Items: 0 "ファイル", 1 upload, 2 status, 3 free text, 4 fixed text.
    bool chooseFromMenuBar(int item) {
        QMenuBar* bar = window->menuBar();
        // The key goes to the widget with the focus, as a real one would; with nothing focused the
        // window itself takes it.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), Qt::Key_Alt);
        // Without this check the arrow keys would be sent to a menu bar that does not hold the
        // keyboard, and the failure would show up far from its cause.
        if (bar->activeAction() == nullptr) {
            qWarning("Alt did not give the menu bar the keyboard");
            return false;
        }
        for (int i = 0; i < item; ++i) QTest::keyClick(bar, Qt::Key_Right);
        // Confirms the arrows landed where meant before Return triggers anything: for item 2, two
        // steps right of the first entry must have reached the action at index 2.
        if (bar->activeAction() != bar->actions().at(item)) return false;
        QTest::keyClick(bar, Qt::Key_Return);
        // Work queued by the chosen action gets a turn before the caller looks at the result.
        QCoreApplication::processEvents();
        return true;
    }

    // "ファイル" - "閉じる" by the keyboard: Alt, Return opens the menu on its one item, Return.
    bool closeFromMenuByKeyboard() {
        // Here the open popup is the proof that Alt and Return worked, so the active action is not
        // checked. A true result says that the keys were delivered, not that the window closed;
        // the caller checks that.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), Qt::Key_Alt);
        QTest::keyClick(window->menuBar(), Qt::Key_Return);
        QWidget* menu = QApplication::activePopupWidget();
        if (!menu) {
            qWarning("the file menu did not open");
            return false;
        }
        QTest::keyClick(menu, Qt::Key_Down);  // highlights "閉じる"
        QTest::keyClick(menu, Qt::Key_Return);
        QCoreApplication::processEvents();
        return true;
    }
};

// The designed control that holds the focus (a radio group for one of its items).
QString focusedControl() {
    // Climbs from the focus widget through its parents to the first one with an object name. The
    // result is empty when nothing has the focus or no widget on the way up is named.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (!w->objectName().isEmpty()) return w->objectName();
    return {};
}

// Whether any part of w lies within the window's client area.
bool liesInView(const MainWindow& window, const QWidget* w) {
    // The rectangle is mapped into the client area's coordinates, so `w` must be a descendant of
    // the central widget. One shared pixel is enough, and a control on a page that is not showing
    // fails through isVisible(). A sibling lying on top is not noticed.
    const QWidget* client = window.centralWidget();
    const QRect rect(w->mapTo(client, QPoint(0, 0)), w->size());
    return w->isVisible() && rect.intersects(client->rect());
}

// How many pixels of a picture are dark: the ink of the text drawn on a light field.
int inkOf(const QImage& picture) {
    // qGray() runs from 0 for black to 255 for white, and each comparison adds 1 or 0. The count
    // depends on font and size, so it is meaningful only between pictures that share both.
    int ink = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) ink += qGray(picture.pixel(x, y)) < 128;
    return ink;
}

// The lines a close is expected to write, in file order: three section headings and twelve keys,
// four single ones and eight messages. Note that `sector` follows `url` in the parameters but
// comes before it in the file.
QStringList twelveKeysInOrder(int left, int top, const QString& url, int sector,
                              const QStringList& mess) {
    QStringList lines{QStringLiteral("[Form]"),
                      QStringLiteral("FormLeft=%1").arg(left),
                      QStringLiteral("FormTop=%1").arg(top),
                      QStringLiteral("Sector=%1").arg(sector),
                      QStringLiteral("[URL]"),
                      QStringLiteral("TargetURL=") + url,
                      QStringLiteral("[Message]")};
    // value() gives an empty string past the end of the list, so an empty `mess` yields "Mess1="
    // to "Mess8=" with nothing after the sign.
    for (int i = 0; i < 8; ++i) lines << QStringLiteral("Mess%1=%2").arg(i + 1).arg(mess.value(i));
    return lines;
}

}  // namespace

// Window tests run by Qt Test, which calls the private slots in the order declared and runs a slot
// once per row of its "_data" partner. A column's name and type there must match the QFETCH in the
// test. The tests build a Rig of their own, so settings, window and recorded dialogs do not carry
// over from one to the next.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void firstStartWithoutSettings();
    void closeWritesTheTwelveKeys();
    void closeIntoMissingFolder_data();
    void closeIntoMissingFolder();
    void storedSector_data();
    void storedSector();
    void fieldClosedFromMenuKeepsStoredValue_data();
    void fieldClosedFromMenuKeepsStoredValue();
    void pageSwitchFromMenuStoresBaseUrl_data();
    void pageSwitchFromMenuStoresBaseUrl();
    void storedBytesComeBack_data();
    void storedBytesComeBack();
    void pageSwitchFocus_data();
    void pageSwitchFocus();
    void splitterDragResizesLowerBand();
    void inputMethodSettings();
    void timeFieldShowsEmptyPlaces();
    void panelSwap();
    void panelSwapAfterOperatorResize();
    void inView_data();
    void inView();
    void statusKeys_data();
    void statusKeys();
    void arrowsWalkTheRows();
    void enterTwiceClicksTheRowButton();
    void tabOrder_data();
    void tabOrder();
    void mousePressHighlights();
    void keyMoveOutOfBadNumberShowsError();
};

// Pins what the window shows and holds when there is no settings file: defaults in the fields,
// nothing followed yet, and the geometry the later layout tests start from.
void TestMainWindow::firstStartWithoutSettings() {
    Rig rig;
    QVERIFY(rig.start());
    MainWindow& w = *rig.window;

    QCOMPARE(w.pos(), QPoint(0, 0));
    QCOMPARE(w.outerSize(), QSize(468, 308));
    QCOMPARE(rig.pages()->activePage(), 0);
    QCOMPARE(rig.get<EditField>("Edurl")->text(), QStringLiteral("http://127.0.0.1/zefa/"));
    QCOMPARE(w.targetUrl(), std::string("http://127.0.0.1/zefa/"));
    QCOMPARE(rig.get<RadioGroup>("RGcate")->itemIndex(), 0);
    QCOMPARE(rig.get<QLabel>("Label1")->text(), kAlpineTitle);
    QCOMPARE(w.sector(), 0);
    for (int i = 1; i <= 8; ++i) {
        // The fields count from 1 and storedFreeText() from 0, so "Edm1" goes with index 0 and
        // "Edm8" with 7.
        QVERIFY(rig.get<EditField>(qPrintable(QStringLiteral("Edm%1").arg(i)))->text().isEmpty());
        QVERIFY(w.storedFreeText(i - 1).empty());
    }
    QCOMPARE(w.nextLine(), 0);
    QVERIFY(w.logBaseUrl().empty());

    // Creation: the result panel over the hidden raw log view, the fills, the idle timer.
    QCOMPARE(rig.get("Memlog2")->geometry(), QRect(2, 58, 438, 177));
    // isVisible() is false here because the view itself is hidden, not because of its page: the
    // upload page is the active one.
    QVERIFY(!rig.get("Memlog")->isVisible());
    for (const char* fill : {"Web", "PageControl1"}) {
        QWidget* c = rig.get(fill);
        QCOMPARE(c->geometry(), c->parentWidget()->contentsRect());
    }
    // The bands of the canvas keep their heights; the send log has whatever is left below them.
    QWidget* client = w.centralWidget();
    // The bands are stacked without gaps: 409 + 192 = 601 for the divider, and 601 + 10 = 611 for
    // the send log. The first window is just 308 pixels high, so the space left is negative and
    // qMax() makes the expected height 0.
    QCOMPARE(rig.get("Panel1")->geometry(), QRect(0, 0, client->width(), 409));
    QCOMPARE(rig.get("Panel2")->geometry(), QRect(0, 409, client->width(), 192));
    QCOMPARE(rig.get("Splitter2")->geometry(), QRect(0, 601, client->width(), 10));
    QCOMPARE(rig.get("Memo1")->geometry(),
             QRect(0, 611, client->width(), qMax(0, client->height() - 611)));
    // The first line alone is compared, so further text in the log would not upset the test.
    QCOMPARE(rig.get<MemoField>("Memo1")->toPlainText().split(QLatin1Char('\n')).first(),
             QStringLiteral("Memo1"));
    // The timer has its interval of 500 ms from the start but must not run before a follow begins.
    QVERIFY(!w.followTimer()->isActive());
    QCOMPARE(w.followTimer()->interval(), 500);
    QVERIFY(rig.dialogs.errors.isEmpty());
}

// A close with its folder in place writes the whole file without an error box. Comparing the
// complete list pins the order and number of the keys as well as their values.
void TestMainWindow::closeWritesTheTwelveKeys() {
    Rig rig;
    rig.prefix.makeFolder(kFolder);
    QVERIFY(rig.start());
    // Left and top differ from each other and from the starting 0, so swapped or unsaved
    // coordinates would be noticed.
    rig.window->move(30, 40);

    QVERIFY(rig.window->close());
    QVERIFY(rig.dialogs.errors.isEmpty());
    QCOMPARE(rig.storedLines(),
             twelveKeysInOrder(30, 40, QStringLiteral("http://127.0.0.1/zefa/"), 0, {}));
}

void TestMainWindow::closeIntoMissingFolder_data() {
    QTest::addColumn<bool>("endWithoutSaving");  // the answer to the question after the error
    QTest::newRow("No, the default: the window stays") << false;
    QTest::newRow("Yes: the window closes unsaved") << true;
}

// A failed save must not end the program silently. The close is refused, the error is shown, and
// the operator then decides whether to lose the settings; the "No" row goes on to show that a
// later close can still succeed.
void TestMainWindow::closeIntoMissingFolder() {
    QFETCH(bool, endWithoutSaving);
    Rig rig;
    QVERIFY(rig.start());
    // The answer is laid ready before the close, since the fake dialogs reply without waiting for
    // anyone.
    rig.dialogs.yesNoAnswers = {endWithoutSaving};

    // Refused in both rows, even where the answer will be Yes. The boxes need not be there when
    // close() returns, so they are awaited with QTRY_COMPARE.
    QVERIFY(!rig.window->close());
    QTRY_COMPARE(
        rig.dialogs.errors,
        QStringList{QStringLiteral("C:\\ZEFA Apli\\Alpine\\Pravelon.ini に書き込めません.")});
    // The error box as ever, then one question, its careless Return keeping the window.
    QTRY_COMPARE(rig.dialogs.questions,
                 QStringList{QStringLiteral("設定を保存せずに終了しますか？")});
    QCOMPARE(rig.dialogs.captions, QStringList{QStringLiteral("確認してください。")});
    // The default handed to the question is No, which is what a Return pressed without reading
    // would choose.
    QCOMPARE(rig.dialogs.yesDefaults, QList<bool>{false});
    QCOMPARE(rig.window->isVisible(), !endWithoutSaving);
    // Neither answer may leave a file behind, not even an empty one.
    QVERIFY(!QFile::exists(rig.prefix.local(Rig::kSettingsPath)));
    if (endWithoutSaving) return;

    // Every later close tries again; with the folder there it goes through, without a question.
    rig.prefix.makeFolder(kFolder);
    // "N2" is the close item of the file menu, so the retry also covers that way out.
    rig.action("N2")->trigger();
    QVERIFY(!rig.window->isVisible());
    QCOMPARE(rig.storedValue(QStringLiteral("Sector")), QStringLiteral("0"));
    // The counts are still those of the first attempt: the close that worked brought up no further
    // box.
    QCOMPARE(rig.dialogs.errors.size(), 1);
    QCOMPARE(rig.dialogs.questions.size(), 1);
}

// A number past the last item is pulled back and saved that way: 7 selects item 1 and 1 is
// written. A negative one selects nothing, shown as -1, yet is kept as it was, so -5 is written
// again.
void TestMainWindow::storedSector_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("saved");
    QTest::newRow("cross-country") << 1 << 1 << kCrossCountryTitle << 1;
    QTest::newRow("past the last item") << 7 << 1 << kCrossCountryTitle << 1;
    QTest::newRow("negative") << -5 << -1 << kLayoutTitle << -5;
}

void TestMainWindow::storedSector() {
    QFETCH(int, stored);
    QFETCH(int, selected);
    QFETCH(QString, title);
    QFETCH(int, saved);
    Rig rig;
    // The settings must be in place before start(), because the window takes them over while it is
    // made. Keys left out of the file fall back to their defaults.
    rig.storeSettings(QStringLiteral("[Form]\r\nSector=%1\r\n").arg(stored).toLatin1());
    QVERIFY(rig.start());

    QCOMPARE(rig.get<RadioGroup>("RGcate")->itemIndex(), selected);
    QCOMPARE(rig.get<QLabel>("Label1")->text(), title);
    QCOMPARE(rig.window->sector(), saved);
    QVERIFY(rig.window->close());
    QCOMPARE(rig.storedValue(QStringLiteral("Sector")), QString::number(saved));
}

void TestMainWindow::fieldClosedFromMenuKeepsStoredValue_data() {
    QTest::addColumn<QString>("page");  // menu action of the field's page
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("free text, keyboard") << "N5"
                                         << "Edm3"
                                         << "Mess3" << true;
    QTest::newRow("free text, menu item") << "N5"
                                          << "Edm3"
                                          << "Mess3" << false;
    QTest::newRow("base URL, keyboard") << "N3"
                                        << "Edurl"
                                        << "TargetURL" << true;
}

// Text typed into a field counts once the focus moves on to another control. Closing through the
// menu is no such move, so the file must still hold the value from before the typing, whichever
// way the menu was reached.
void TestMainWindow::fieldClosedFromMenuKeepsStoredValue() {
    QFETCH(QString, page);
    QFETCH(QString, field);
    QFETCH(QString, key);
    QFETCH(bool, byKeyboard);
    Rig rig;
    rig.storeSettings(
        "[URL]\r\nTargetURL=http://127.0.0.1/old/\r\n[Message]\r\nMess3=old text\r\n");
    QVERIFY(rig.start());
    // Read from the file instead of being written out again, so one comparison serves both keys.
    const QString before = rig.storedValue(key);
    rig.action(qPrintable(page))->trigger();
    auto* edit = rig.get<EditField>(qPrintable(field));
    rig.typeInto(edit, QStringLiteral("typed"));
    // The precondition of the test: the field must still own the focus when the menu is used, or
    // the text would already have been taken over.
    QCOMPARE(sokuho::logicalFocus(rig.window.get()), edit);

    if (byKeyboard) {
        QVERIFY(rig.closeFromMenuByKeyboard());
    } else {
        // The menu bar holds the keyboard while the item runs.
        QTest::keyClick(edit, Qt::Key_Alt);
        rig.action("N2")->trigger();
    }
    // Shows that the menu really closed the window; otherwise the unchanged file below would prove
    // nothing.
    QVERIFY(!rig.window->isVisible());
    QCOMPARE(rig.storedValue(key), before);
    QVERIFY(rig.dialogs.errors.isEmpty());
}

void TestMainWindow::pageSwitchFromMenuStoresBaseUrl_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("a folder as typed") << QStringLiteral("http://127.0.0.1:8080/new/")
                                       << QStringLiteral("http://127.0.0.1:8080/new/");
    // What the follower shows after learning it from the log: reports need the folder, or they
    // would go to ".../pravelon.php?pravelon.php?...".
    QTest::newRow("the learned status script URL gives its folder")
        << QStringLiteral("http://127.0.0.1:8080/zefa/pravelon.php?")
        << QStringLiteral("http://127.0.0.1:8080/zefa/");
}

// The counterpart of a close from the menu: switching pages does take over the typed base URL. The
// value used and stored passes through the folder rule, while the field goes on showing what was
// typed.
void TestMainWindow::pageSwitchFromMenuStoresBaseUrl() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Rig rig;
    rig.prefix.makeFolder(kFolder);
    QVERIFY(rig.start());
    rig.typeInto(rig.get<EditField>("Edurl"), typed);
    // While the field has the focus, the old address remains the one in use.
    QCOMPARE(rig.window->targetUrl(), std::string("http://127.0.0.1/zefa/"));

    QVERIFY(rig.chooseFromMenuBar(2));  // ステータス
    QCOMPARE(rig.pages()->activePage(), 1);
    QCOMPARE(QString::fromStdString(rig.window->targetUrl()), stored);
    QCOMPARE(rig.get<EditField>("Edurl")->text(), typed);
    // The menu bar has let go: the focus sits in the next-starter field, whole text selected.
    auto* next = rig.get<TintEdit>("intEdnext");
    // Waits, because the focus may arrive after the menu's own events. Both kinds of focus are
    // then compared, since the logical one can differ from Qt's while a menu holds the keyboard.
    QTRY_COMPARE(QApplication::focusWidget(), next);
    QCOMPARE(sokuho::logicalFocus(rig.window.get()), next);
    QCOMPARE(next->selectedText(), next->text());

    QVERIFY(rig.window->close());
    QCOMPARE(rig.storedValue(QStringLiteral("TargetURL")), stored);
}

void TestMainWindow::storedBytesComeBack_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("other");  // a field on the same page the focus moves on to
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("typed");  // empty: the focus only passes through
    QTest::addColumn<QByteArray>("used");
    QTest::addColumn<QByteArray>("storedAtClose");

    // 0x81 followed by "&" is no CP932 character: the field shows U+FFFD in its place.
    const QByteArray notCp932("ab\x81&cd");
    QTest::newRow("bytes that are not CP932, field passed through")
        << "N5"
        << "Edm3"
        << "Edm4" << QByteArray("Mess3") << notCp932 << QString() << notCp932 << notCp932;
    QTest::newRow("bytes that are not CP932, field edited")
        << "N5"
        << "Edm3"
        << "Edm4" << QByteArray("Mess3") << notCp932 << "new" << QByteArray("new")
        << QByteArray("new");
    QTest::newRow("bytes that are not CP932 in the base URL, passed through")
        << "N3"
        << "Edurl"
        << "Edit4" << QByteArray("TargetURL") << QByteArray("http://127.0.0.1/\x81&/") << QString()
        << QByteArray("http://127.0.0.1/\x81&/") << QByteArray("http://127.0.0.1/\x81&/");
    // What runs is what a close stores: the value up to its line break.
    QTest::newRow("a lone CR in the base URL")
        << "N3"
        << "Edurl"
        << "Edit4" << QByteArray("TargetURL") << QByteArray("http://127.0.0.1/new/\rX-Injected: 1")
        << QString() << QByteArray("http://127.0.0.1/new/") << QByteArray("http://127.0.0.1/new/");
    QTest::newRow("a lone CR in a free text")
        << "N5"
        << "Edm3"
        << "Edm4" << QByteArray("Mess3") << QByteArray("first\rsecond") << QString()
        << QByteArray("first") << QByteArray("first");
}

// A field that was merely visited must give back the stored bytes and not its displayed text:
// U+FFFD on the screen cannot be turned back into the byte 0x81. Once edited, the new text
// replaces them entirely.
void TestMainWindow::storedBytesComeBack() {
    QFETCH(QString, page);
    QFETCH(QString, field);
    QFETCH(QString, other);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, stored);
    QFETCH(QString, typed);
    QFETCH(QByteArray, used);
    QFETCH(QByteArray, storedAtClose);
    Rig rig;
    // The key under test is the one entry of the file; the other section stays empty and its
    // values take their defaults.
    rig.storeSettings("[URL]\r\n" + (key == "TargetURL" ? key + '=' + stored : QByteArray()) +
                      "\r\n[Message]\r\n" + (key == "Mess3" ? key + '=' + stored : QByteArray()) +
                      "\r\n");
    QVERIFY(rig.start());
    rig.action(qPrintable(page))->trigger();
    QCoreApplication::processEvents();
    auto* edit = rig.get<EditField>(qPrintable(field));
    if (typed.isEmpty()) {
        QTest::mouseClick(edit, Qt::LeftButton);
    } else {
        rig.typeInto(edit, typed);
    }
    // Clicking the other field makes the first lose the focus, the moment at which an edit is
    // taken over and an unedited value could be spoilt.
    QTest::mouseClick(rig.get(qPrintable(other)), Qt::LeftButton);
    QVERIFY(!edit->hasFocus());

    // Index 2 is the third free text, "Mess3", the one message key the rows use.
    const std::string inUse =
        key == "TargetURL" ? rig.window->targetUrl() : rig.window->storedFreeText(2);
    QCOMPARE(QByteArray::fromStdString(inUse), used);
    QVERIFY(rig.window->close());
    QFile file(rig.prefix.local(Rig::kSettingsPath));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The raw bytes are searched, as decoding would hide the difference. The line breaks on both
    // sides make it a whole-line match: "Mess3=first" followed by a lone CR and "second" would not
    // pass for "Mess3=first".
    QVERIFY2(file.readAll().contains("\r\n" + key + '=' + storedAtClose + "\r\n"), qPrintable(key));
}

// The page number is one less than the menu bar item, because item 0 is the file menu and has no
// page.
void TestMainWindow::pageSwitchFocus_data() {
    QTest::addColumn<int>("item");  // menu bar item
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("focused");
    QTest::newRow("status") << 2 << 1 << "intEdnext";
    QTest::newRow("free text") << 3 << 2 << "Edm1";
    QTest::newRow("fixed text") << 4 << 3 << "RGtxt";
}

void TestMainWindow::pageSwitchFocus() {
    QFETCH(int, item);
    QFETCH(int, page);
    QFETCH(QString, focused);
    Rig rig;
    QVERIFY(rig.start());
    // A known starting point on the upload page, so the focus seen later must have been moved by
    // the page switch.
    sokuho::giveFocus(rig.get("Edit1"));

    QVERIFY(rig.chooseFromMenuBar(item));
    QCOMPARE(rig.pages()->activePage(), page);
    QWidget* expected = rig.get(qPrintable(focused));
    // In a radio group the focus sits on one of the items inside, so an ancestor of the focus
    // widget is accepted too.
    QTRY_VERIFY(expected == QApplication::focusWidget() ||
                expected->isAncestorOf(QApplication::focusWidget()));

    // The page already showing: nothing moves.
    QWidget* before = QApplication::focusWidget();
    QVERIFY(rig.chooseFromMenuBar(item));
    // Lets events already posted run, so that a delayed focus move would show up before the
    // comparison.
    QTest::qWait(0);
    QCOMPARE(QApplication::focusWidget(), before);
}

// Dragging the divider gives height to the band above it and takes it from the send log below. The
// mouse positions are relative to the divider, not to the window.
void TestMainWindow::splitterDragResizesLowerBand() {
    Rig rig;
    QVERIFY(rig.start());
    // The window has to be higher than the 611 pixels above the send log, or there would be no log
    // height to trade.
    rig.window->resize(1096, 702);  // the operator drags the frame wide open
    QWidget* divider = rig.get("Splitter2");
    QWidget* lower = rig.get("Panel2");
    QWidget* log = rig.get("Memo1");
    QCOMPARE(log->y(), 611);

    QTest::mousePress(divider, Qt::LeftButton, {}, QPoint(100, 5));
    QTest::mouseMove(divider, QPoint(100, 35));
    QTest::mouseRelease(divider, Qt::LeftButton, {}, QPoint(100, 35));
    // From y 5 to y 35 is 30 pixels: the band grows from 192 to 222, the divider moves from 601 to
    // 631 and the log from 611 to 641.
    QCOMPARE(lower->height(), 222);
    QCOMPARE(divider->y(), 631);
    QCOMPARE(log->y(), 641);
    // The log still ends at the bottom of the client area, so its height shrank by what its top
    // moved.
    QCOMPARE(log->y() + log->height(), rig.window->centralWidget()->height());

    // Never past the send log's last 30 pixels, never below 30 itself.
    QTest::mousePress(divider, Qt::LeftButton, {}, QPoint(100, 5));
    // This asks for 495 pixels more, which would put the log's top at 641 + 495 = 1136 in a window
    // 702 high. The drag has to stop with 30 pixels of log left.
    QTest::mouseMove(divider, QPoint(100, 500));
    QTest::mouseRelease(divider, Qt::LeftButton, {}, QPoint(100, 500));
    QCOMPARE(log->height(), 30);
    QTest::mousePress(divider, Qt::LeftButton, {}, QPoint(100, 5));
    // Asks for 605 pixels upwards, while the band is at most 702 - 409 - 10 - 30 = 253 high at
    // that point, so the lower limit must catch it.
    QTest::mouseMove(divider, QPoint(100, -600));
    QTest::mouseRelease(divider, Qt::LeftButton, {}, QPoint(100, -600));
    QCOMPARE(lower->height(), 30);
}

void TestMainWindow::inputMethodSettings() {
    Rig rig;
    QVERIFY(rig.start());
    // Plain ASCII fields, the finish time without any input method, the rest left alone.
    for (const char* ascii : {"Edit1", "Edit6", "Edit7"})
        QVERIFY2(rig.get(ascii)->inputMethodHints() & Qt::ImhLatinOnly, ascii);
    // Checked before and after taking the focus, so that a field switching its input method on
    // when entered would be caught.
    auto* time = rig.get<MaskEdit>("MEdtime");
    QVERIFY(!time->testAttribute(Qt::WA_InputMethodEnabled));
    sokuho::giveFocus(time);
    QVERIFY(!time->testAttribute(Qt::WA_InputMethodEnabled));
    // The hints are compared for equality here, whereas the ASCII fields are tested for one flag
    // and may carry others.
    for (const char* free : {"Edm1", "Edm8", "Edurl"}) {
        QCOMPARE(rig.get(free)->inputMethodHints(), Qt::ImhNone);
        QVERIFY(rig.get(free)->testAttribute(Qt::WA_InputMethodEnabled));
    }
}

// Untyped places are seen as "_" but read as blanks. The two accessors are checked side by side,
// first on the empty field and then on a partly typed time.
void TestMainWindow::timeFieldShowsEmptyPlaces() {
    Rig rig;
    QVERIFY(rig.start());
    rig.action("N4")->trigger();
    auto* time = rig.get<MaskEdit>("MEdtime");
    QCOMPARE(time->displayText(), QStringLiteral("_:__.__"));
    QCOMPARE(time->textWithSpaces(), QStringLiteral(" :  .  "));

    // The marks are drawn: the same field with blank places shows only the colon and the point.
    MaskEdit blank;
    // The character after the semicolon is what the mask shows for an empty place, here a blank.
    // The two pictures should therefore differ by the marks alone.
    blank.setInputMask(QStringLiteral("0:00.00; "));
    // Font and size are copied because the ink counts can be compared only between fields drawn
    // alike.
    blank.setFont(time->font());
    blank.resize(time->size());
    QVERIFY(inkOf(time->grab().toImage()) > inkOf(blank.grab().toImage()));

    // Bib, Enter, then the time: the places not typed keep their marks.
    auto* bib = rig.get<TintEdit>("intEdit8");
    sokuho::giveFocus(bib);
    QTest::keyClick(bib, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), time);
    // The digits skip the separators: "1" fills the place before the colon, "2" and "3" those
    // after it, and the last two places stay empty.
    QTest::keyClicks(time, QStringLiteral("123"));
    QCOMPARE(time->displayText(), QStringLiteral("1:23.__"));
    QCOMPARE(time->textWithSpaces(), QStringLiteral("1:23.  "));
}

// Double clicks alternate between the compact window with the result panel and the tall one with
// the raw log view. The third click shows that the cycle can start over from the state the second
// one left.
void TestMainWindow::panelSwap() {
    Rig rig;
    QVERIFY(rig.start());
    MainWindow& w = *rig.window;
    auto* results = rig.get<MemoField>("Memlog2");
    auto* raw = rig.get<MemoField>("Memlog");
    auto* page = rig.get("TabSheet1");
    const QPoint middle = results->geometry().center();
    // childAt() returns the topmost visible child at the point, which can be the inner viewport of
    // a memo; hence the test for an ancestor. Both memos cover the middle of the result panel, so
    // one point serves for either.
    auto inFront = [&](QWidget* memo) { return memo->isAncestorOf(page->childAt(middle)); };

    // The viewport is the widget that receives mouse events inside a scrolling text field, so the
    // click is sent there.
    QTest::mouseDClick(results->viewport(), Qt::LeftButton);
    QCOMPARE(w.outerSize(), QSize(468, 450));
    QVERIFY(raw->isVisible());
    QVERIFY(inFront(raw));

    QTest::mouseDClick(raw->viewport(), Qt::LeftButton);
    // The way back leads to 284, not to the 308 of the first start.
    QCOMPARE(w.outerSize(), QSize(468, 284));
    QVERIFY(!raw->isVisible());
    QVERIFY(inFront(results));

    QTest::mouseDClick(results->viewport(), Qt::LeftButton);
    QCOMPARE(w.outerSize(), QSize(468, 450));
    QVERIFY(inFront(raw));
}

// The double click goes by the window's height, not by which panel is in front. With the frame
// dragged away from the tall size, a click on the raw log view restores that size and leaves the
// view showing.
void TestMainWindow::panelSwapAfterOperatorResize() {
    Rig rig;
    QVERIFY(rig.start());
    MainWindow& w = *rig.window;
    auto* raw = rig.get<MemoField>("Memlog");
    QTest::mouseDClick(rig.get<MemoField>("Memlog2")->viewport(), Qt::LeftButton);
    // The height drops from 450 to 380, and the width grows from 468 to 508.
    w.resize(w.width() + 40, w.height() - 70);  // the operator drags the frame

    QTest::mouseDClick(raw->viewport(), Qt::LeftButton);
    QCOMPARE(w.outerHeight(), 450);
    QCOMPARE(w.outerSize().width(), 508);  // the width is the operator's
    QVERIFY(raw->isVisible());
}

void TestMainWindow::inView_data() {
    // Only what holds whatever the frame takes: without a window manager the client area is
    // the whole outer size less the menu bar.
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("tall");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    QTest::newRow("upload, compact")
        << 0 << false << QStringList{"CuteButton1", "Edit1", "RGcate", "Edit2", "Label1", "Memlog2"}
        << QStringList{"Memlog", "WebB1", "Memo1", "Memo2", "Web", "Splitter2"};
    QTest::newRow("upload, tall") << 0 << true
                                  << QStringList{"Memlog", "Edit4", "Edit5", "Edurl", "Edit6"}
                                  << QStringList{"WebB1", "Memo1", "Memo2", "Splitter2"};
    QTest::newRow("status, compact")
        << 1 << false
        << QStringList{"CtBstart",     "intEdnext",    "CtBdns",     "intEdit1",  "CtBdnf",
                       "intEdit2",     "CtBdnq",       "intEdit3",   "CtBcourse", "intEdit4",
                       "intEdit5",     "CuteButton16", "RGrun2",     "intEdit8",  "MEdtime",
                       "CuteButton20", "Edit7",        "CuteButton3"}
        << QStringList{"intEdit6"};
    QTest::newRow("free text, compact")
        << 2 << false << QStringList{"Edm1", "Edm8", "CtBm1", "CtBm8", "CtBmb"} << QStringList{};
    QTest::newRow("fixed text, compact")
        << 3 << false << QStringList{"RGtxt", "CuteButton2"} << QStringList{};
}

// Checks for each page and window height which controls the operator can reach without resizing. A
// control listed as hidden may be invisible or lie wholly outside the client area.
void TestMainWindow::inView() {
    QFETCH(int, page);
    QFETCH(bool, tall);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    Rig rig;
    QVERIFY(rig.start());
    rig.pages()->setActivePage(page);
    // The double click reaches the result panel on the upload page, so a tall row has to use page
    // 0.
    if (tall) QTest::mouseDClick(rig.get<MemoField>("Memlog2")->viewport(), Qt::LeftButton);

    for (const QString& name : shown)
        QVERIFY2(liesInView(*rig.window, rig.get(qPrintable(name))), qPrintable(name));
    for (const QString& name : hidden)
        QVERIFY2(!liesInView(*rig.window, rig.get(qPrintable(name))), qPrintable(name));
}

void TestMainWindow::statusKeys_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("target");  // empty: the focus stays
    // Keys and modifiers travel as plain int in the table, which needs no metatype for the Qt
    // enums; the test casts them back.
    const int none = Qt::NoModifier;
    QTest::newRow("next, Enter") << "intEdnext" << int(Qt::Key_Return) << none << "CtBstart";
    QTest::newRow("next, Up") << "intEdnext" << int(Qt::Key_Up) << none << "";
    QTest::newRow("dns, Enter") << "intEdit1" << int(Qt::Key_Return) << none << "CtBdns";
    QTest::newRow("dns, Up") << "intEdit1" << int(Qt::Key_Up) << none << "intEdnext";
    QTest::newRow("dnf, Shift+Enter")
        << "intEdit2" << int(Qt::Key_Return) << int(Qt::ShiftModifier) << "CtBdnf";
    QTest::newRow("dnq, keypad Enter")
        << "intEdit3" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "CtBdnq";
    QTest::newRow("course, Enter") << "intEdit4" << int(Qt::Key_Return) << none << "CtBcourse";
    QTest::newRow("course, Down") << "intEdit4" << int(Qt::Key_Down) << none << "";
    QTest::newRow("finish bib, Enter") << "intEdit8" << int(Qt::Key_Return) << none << "MEdtime";
    QTest::newRow("finish bib, Up") << "intEdit8" << int(Qt::Key_Up) << none << "";
    QTest::newRow("finish time, Enter")
        << "MEdtime" << int(Qt::Key_Return) << none << "CuteButton20";
    QTest::newRow("finish time, Down") << "MEdtime" << int(Qt::Key_Down) << none << "";
    QTest::newRow("other key") << "intEdit1" << int(Qt::Key_5) << none << "";
}

// Enter leads from a field to the next step of its row, and arrows move between rows. Where no
// target is given, the key must leave the focus alone, as Up in the first row and Down in the last
// do.
void TestMainWindow::statusKeys() {
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, target);
    Rig rig;
    QVERIFY(rig.start());
    rig.action("N4")->trigger();
    QWidget* from = rig.get(qPrintable(field));
    sokuho::giveFocus(from);

    QTest::keyClick(from, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QWidget* expected = target.isEmpty() ? from : rig.get(qPrintable(target));
    QCOMPARE(QApplication::focusWidget(), expected);
    QCOMPARE(sokuho::logicalFocus(rig.window.get()), expected);
    // For a target that is a text field the cast gives null and the colour checks are skipped.
    if (auto* button = qobject_cast<TCuteButton*>(expected)) {
        QCOMPARE(button->color(), kAqua);
        QCOMPARE(button->fontColor(), kNavy);
        // Back to its designed colours once the focus moves on.
        sokuho::giveFocus(rig.get("intEdit5"));
        QCOMPARE(button->color(), kBlue);
        QCOMPARE(button->fontColor(), kWhite);
    }
    // The untouched fields hold valid numbers, so leaving them must not raise an error box.
    QVERIFY(rig.dialogs.errors.isEmpty());
}

void TestMainWindow::arrowsWalkTheRows() {
    Rig rig;
    QVERIFY(rig.start());
    QVERIFY(rig.chooseFromMenuBar(2));
    auto* next = rig.get("intEdnext");
    QTRY_COMPARE(QApplication::focusWidget(), next);

    const QStringList rows{"intEdit1", "intEdit2", "intEdit3", "intEdit4"};
    for (const QString& row : rows) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget()->objectName(), row);
    }
    // The walk back starts one above the last row: indexes 2, 1 and 0 give intEdit3 to intEdit1,
    // and -1 stands for "intEdnext", which is not in the list.
    for (int i = rows.size() - 2; i >= -1; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget()->objectName(),
                 i >= 0 ? rows[i] : QStringLiteral("intEdnext"));
    }
}

void TestMainWindow::enterTwiceClicksTheRowButton() {
    Rig rig;
    QVERIFY(rig.start());
    QVERIFY(rig.chooseFromMenuBar(2));
    auto* next = rig.get<TintEdit>("intEdnext");
    QTRY_COMPARE(QApplication::focusWidget(), next);
    // There is no selectAll() here: the test relies on the page switch having selected the field's
    // content. Otherwise the digits would be added to the "0".
    QTest::keyClicks(next, QStringLiteral("12"));  // typed over the selected "0"
    QCOMPARE(next->text(), QStringLiteral("12"));

    auto* start = rig.get<TCuteButton>("CtBstart");
    // The spy is connected before the first Return, so the single click counted at the end also
    // proves that the first Return moved the focus without clicking.
    QSignalSpy clicks(start, &TCuteButton::clicked);
    QTest::keyClick(next, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), start);
    QCOMPARE(start->color(), kAqua);
    QTest::keyClick(start, Qt::Key_Return);
    QCOMPARE(clicks.size(), 1);
}

void TestMainWindow::tabOrder_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QStringList>("path");
    QTest::newRow("dns row") << "CtBdns" << QStringList{"intEdit1", "intEdit2", "CtBdnf"};
    QTest::newRow("course to next")
        << "CtBcourse" << QStringList{"intEdit5", "CuteButton16", "CtBstart"};
    QTest::newRow("finish group") << "intEdit8"
                                  << QStringList{"MEdtime", "CuteButton20", "Edit7", "CuteButton3"};
    // Tab still reaches "intEdit6", although inView_data() lists it as hidden in the compact
    // window.
    QTest::newRow("out of view") << "CuteButton3" << QStringList{"intEdit6"};
    QTest::newRow("free texts") << "Edm1" << QStringList{"CtBm1", "Edm2", "CtBm2"};
    QTest::newRow("upload page") << "CuteButton1"
                                 << QStringList{"Edit1", "RGcate", "Edit2", "Memlog2", "Edit3"};
    QTest::newRow("fixed texts") << "RGtxt" << QStringList{"CuteButton2"};
}

void TestMainWindow::tabOrder() {
    QFETCH(QString, from);
    QFETCH(QStringList, path);
    Rig rig;
    QVERIFY(rig.start());
    QWidget* start = rig.get(qPrintable(from));
    // The page is found from the control's direct parent, so a starting control must sit
    // immediately on its page. The page has to be showing before the control can take the focus.
    rig.pages()->setActivePage(rig.pages()->indexOf(start->parentWidget()));
    sokuho::giveFocus(start);
    for (const QString& name : path) {
        // Tab is sent to whatever holds the focus now, so one wrong step makes the comparison
        // right after it fail.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedControl(), name);
    }
}

void TestMainWindow::mousePressHighlights() {
    Rig rig;
    QVERIFY(rig.start());
    rig.action("N4")->trigger();
    auto* dnq = rig.get<TCuteButton>("CtBdnq");
    auto* other = rig.get<TCuteButton>("CuteButton16");

    // Pressed but not yet released: the highlight must come with the press and not wait for the
    // click to finish.
    QTest::mousePress(dnq, Qt::LeftButton);
    QCOMPARE(dnq->color(), kAqua);
    QCOMPARE(dnq->fontColor(), kNavy);
    QTest::mouseRelease(dnq, Qt::LeftButton);

    // "認められないST" takes the focus and keeps its own colours.
    QTest::mouseClick(other, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), other);
    // The button highlighted before loses its colours because the focus has gone to the other one.
    QCOMPARE(dnq->color(), kBlue);
    QCOMPARE(dnq->fontColor(), kWhite);
    QCOMPARE(other->color(), kBlue);
    QCOMPARE(other->fontColor(), kWhite);
}

// An emptied number field holds '', which is no integer. Leaving it by the Down key must bring
// exactly one error box, with the rejected text quoted in the message.
void TestMainWindow::keyMoveOutOfBadNumberShowsError() {
    Rig rig;
    QVERIFY(rig.start());
    rig.action("N4")->trigger();
    auto* dns = rig.get<TintEdit>("intEdit1");
    sokuho::giveFocus(dns);
    dns->clear();

    QTest::keyClick(dns, Qt::Key_Down);
    QTRY_COMPARE(rig.dialogs.errors,
                 QStringList{QStringLiteral("'' is not a valid integer value.")});
}

// Supplies main() with an application object and runs the slots. The moc output has to be included
// below because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
