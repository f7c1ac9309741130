// The adapters the window relies on: radio group index, mask edit text, logical focus (enter and
// exit once per change, none for menu bar, menu or window deactivation), select-all on arrival,
// and the page switch order, also when driven from the keyboard through the menu bar.

#include <QMenuBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include "controls/cute_button.h"
#include "controls/edit_field.h"
#include "controls/focus.h"
#include "controls/mask_edit.h"
#include "controls/memo_field.h"
#include "controls/page_control.h"
#include "controls/radio_group.h"

namespace {

// Records show events of a page in a shared log.
class LoggingPage : public QWidget {
public:
    // Keeps a reference to the log, which must outlive the page. In this test the log belongs to
    // the test object and the pages are deleted in cleanup.
    LoggingPage(QStringList& log, QString name) : log_(log), name_(std::move(name)) {}

protected:
    // Writes to the same log as the focus signals, which is what lets a test check the order of
    // leaving a field, showing a page and entering a field.
    void showEvent(QShowEvent*) override { log_ << "show " + name_; }

private:
    QStringList& log_;
    QString name_;
};

}  // namespace

// Qt Test calls init before and cleanup after each test function, and for a function with a table
// around each row. A test therefore starts with a new window, the focus in first_ and an empty
// log, and nothing carries over from the row before.
class TstAdapters : public QObject {
    Q_OBJECT

    // A window with a menu bar, a page control of two pages and a field outside the pages.
    QWidget* window_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    PageControl* pages_ = nullptr;
    EditField* first_ = nullptr;     // page 0
    EditField* second_ = nullptr;    // page 0
    TCuteButton* button_ = nullptr;  // page 1, after a disabled field in tab order
    EditField* onPage1_ = nullptr;
    EditField* outside_ = nullptr;
    QStringList log_;

    // Logs the logical enter and exit signals, not Qt's focus events, since the difference between
    // the two is what is tested. A widget of another type is passed over without a log entry.
    void logFocus(QObject* w, const QString& name) {
        if (auto* e = qobject_cast<EditField*>(w)) {
            connect(e, &EditField::entered, this, [this, name] { log_ << "enter " + name; });
            connect(e, &EditField::exited, this, [this, name] { log_ << "exit " + name; });
        } else if (auto* b = qobject_cast<TCuteButton*>(w)) {
            connect(b, &TCuteButton::entered, this, [this, name] { log_ << "enter " + name; });
            connect(b, &TCuteButton::exited, this, [this, name] { log_ << "exit " + name; });
        }
    }

private slots:
    void init();
    void cleanup();

    void radioIndexClamping_data();
    void radioIndexClamping();
    void radioOperatorClick();
    void maskText_data();
    void maskText();
    void selectAllOnArrival_data();
    void selectAllOnArrival();
    void giveFocusEntersAndExitsOnce();
    void giveFocusWhileWindowInactive();
    void menuBarPopupAndDeactivationAreNoExit();
    void pageSwitchOrder();
    void pageSwitchShowHandlerPlacesFocus();
    void pageSwitchToActivePageDoesNothing();
    void pageSwitchFromKeyboardMenu_data();
    void pageSwitchFromKeyboardMenu();
    void radioCaptionsFit_data();
    void radioCaptionsFit();
    void memoProgramWritesLeaveNothingToUndo_data();
    void memoProgramWritesLeaveNothingToUndo();
};

void TstAdapters::init() {
    log_.clear();
    window_ = new QWidget;
    window_->resize(400, 300);
    auto* layout = new QVBoxLayout(window_);
    menuBar_ = new QMenuBar(window_);
    layout->setMenuBar(menuBar_);
    pages_ = new PageControl(window_);
    auto* page0 = new LoggingPage(log_, "page0");
    auto* page1 = new LoggingPage(log_, "page1");
    auto* l0 = new QVBoxLayout(page0);
    first_ = new EditField;
    second_ = new EditField;
    l0->addWidget(first_);
    l0->addWidget(second_);
    auto* l1 = new QVBoxLayout(page1);
    // First in page 1's layout and in its tab order, so a page switch that took the first widget
    // without checking whether it is enabled would land here.
    auto* disabled = new EditField;
    disabled->setEnabled(false);
    button_ = new TCuteButton;
    onPage1_ = new EditField;
    l1->addWidget(disabled);
    l1->addWidget(onPage1_);
    l1->addWidget(button_);
    pages_->addWidget(page0);
    pages_->addWidget(page1);
    outside_ = new EditField;
    layout->addWidget(pages_);
    layout->addWidget(outside_);
    // Tab order differs from creation order: the button comes first on its page.
    QWidget::setTabOrder(disabled, button_);
    // Continues the chain from the call above, giving disabled, button_, onPage1_. The calls
    // depend on each other: each one places its second widget right after its first.
    QWidget::setTabOrder(button_, onPage1_);
    auto* menu = menuBar_->addMenu(QStringLiteral("&Pages"));
    menu->addAction(QStringLiteral("&First"), pages_, [this] { pages_->setActivePage(0); });
    menu->addAction(QStringLiteral("&Second"), pages_, [this] { pages_->setActivePage(1); });
    // Page items also sit on the bar itself, as in the window's menu.
    menuBar_->addAction(QStringLiteral("&Second page"), pages_,
                        [this] { pages_->setActivePage(1); });
    // The first element spells out the pair type, and the braces after it are read as the same
    // type.
    for (auto [w, name] : {std::pair<QObject*, QString>{first_, "first"},
                           {second_, "second"},
                           {button_, "button"},
                           {onPage1_, "onPage1"},
                           {outside_, "outside"}})
        logFocus(w, name);
    // Two different texts, so a selection also shows which field it belongs to.
    first_->setText(QStringLiteral("abc"));
    second_->setText(QStringLiteral("def"));
    window_->show();
    window_->activateWindow();
    // Keyboard focus is not delivered to an inactive window. If the wait fails, the test function
    // is not run.
    QVERIFY(QTest::qWaitForWindowActive(window_));
    sokuho::giveFocus(first_);
    // Drops what the setup itself logged: page 0 being shown and first_ being entered.
    log_.clear();
}

void TstAdapters::cleanup() {
    // The menu bar, the pages and the fields are descendants of the window and go with it.
    delete window_;
}

// The group has two items, so valid indexes are 0 and 1, and -1 means none selected. The clicks
// column counts the signals from the second setting alone.
void TstAdapters::radioIndexClamping_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("clicks");
    QTest::newRow("none to first") << -1 << 0 << 0 << 1;
    QTest::newRow("first to second") << 0 << 1 << 1 << 1;
    QTest::newRow("same") << 1 << 1 << 1 << 0;
    // 9 is clamped to 1, which is already selected. The comparison has to be made after the
    // clamping, or this would click.
    QTest::newRow("above clamps to last, same") << 1 << 9 << 1 << 0;
    QTest::newRow("above clamps to last, new") << 0 << 9 << 1 << 1;
    QTest::newRow("to none: no click") << 1 << -1 << -1 << 0;
    // -7 becomes -1, and clearing the selection gives no click although the index does change.
    QTest::newRow("below clamps to none") << 0 << -7 << -1 << 0;
    QTest::newRow("none stays none") << -1 << -1 << -1 << 0;
}

void TstAdapters::radioIndexClamping() {
    QFETCH(int, start);
    QFETCH(int, set);
    QFETCH(int, index);
    QFETCH(int, clicks);
    RadioGroup group;
    group.setItems({"AL", "CC"});
    group.setColumns(2);
    group.setItemIndex(start);
    // Created after the starting index is set, so the click from that step is not counted.
    QSignalSpy spy(&group, &RadioGroup::clicked);
    group.setItemIndex(set);
    QCOMPARE(group.itemIndex(), index);
    QCOMPARE(spy.count(), clicks);
    QCOMPARE(group.itemText(1), QStringLiteral("CC"));
}

void TstAdapters::radioOperatorClick() {
    auto* group = new RadioGroup(window_);
    group->setItems({"1st run", "2nd run"});
    // The window is already visible, and a child added to a visible parent stays hidden until it
    // is shown.
    group->show();
    QSignalSpy spy(group, &RadioGroup::clicked);
    QTest::mouseClick(group->button(1), Qt::LeftButton);
    QCOMPARE(group->itemIndex(), 1);
    QCOMPARE(spy.count(), 1);
    QTest::mouseClick(group->button(1), Qt::LeftButton);  // already selected: nothing
    QCOMPARE(group->itemIndex(), 1);
    QCOMPARE(spy.count(), 1);
    QTest::keyClick(group->button(1), Qt::Key_Up);  // arrows select and click
    QCOMPARE(group->itemIndex(), 0);
    QCOMPARE(spy.count(), 2);
}

// The mask has five digit places, as in 1:23.45. The text column has the same seven characters
// whatever is typed, with a blank for an empty place, so a digit's position tells its meaning.
void TstAdapters::maskText_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");  // "_" marks a place that holds no digit
    QTest::addColumn<QString>("text");   // what the time texts of the reports are made from
    QTest::newRow("empty") << ""
                           << "_:__.__"
                           << " :  .  ";
    QTest::newRow("minutes only") << "1"
                                  << "1:__.__"
                                  << "1:  .  ";
    QTest::newRow("partly") << "123"
                            << "1:23.__"
                            << "1:23.  ";
    // Seven digits for five places: the last two are ignored and do not overwrite earlier ones.
    QTest::newRow("full") << "1234567"
                          << "1:23.45"
                          << "1:23.45";
    QTest::newRow("too long") << "123456789"
                              << "1:23.45"
                              << "1:23.45";
    // The refused letter uses up no place, so the 2 goes right after the 1.
    QTest::newRow("letters refused") << "1a2"
                                     << "1:2_.__"
                                     << "1:2 .  ";
    // Unlike a letter, a space moves the cursor on: the minutes stay empty and 12 lands in the
    // seconds.
    QTest::newRow("a space leaves its place empty") << " 12"
                                                    << "_:12.__"
                                                    << " :12.  ";
    // The underscore is refused like a letter when typed, although the display uses it for empty
    // places.
    QTest::newRow("the mark is not typed") << "1_2"
                                           << "1:2_.__"
                                           << "1:2 .  ";
}

void TstAdapters::maskText() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, text);
    MaskEdit edit;
    // The typed keys fill places from the cursor on, so it has to start at the first one.
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, typed);
    QCOMPARE(edit.displayText(), shown);
    QCOMPARE(edit.textWithSpaces(), text);
}

void TstAdapters::selectAllOnArrival_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("selected");
    QTest::newRow("tab") << "tab" << true;
    QTest::newRow("program") << "program" << true;
    QTest::newRow("mouse click") << "mouse" << false;
}

void TstAdapters::selectAllOnArrival() {
    QFETCH(QString, how);
    QFETCH(bool, selected);
    // Clears an earlier selection, so that one found below was made by the arrival.
    second_->deselect();
    if (how == "tab") QTest::keyClick(first_, Qt::Key_Tab);
    if (how == "program") sokuho::giveFocus(second_);
    // A click places the cursor where the operator pointed, and selecting the text would undo
    // that. The point is near the left edge, inside the field.
    if (how == "mouse") QTest::mouseClick(second_, Qt::LeftButton, {}, QPoint(2, 5));
    QVERIFY(second_->hasFocus());
    QCOMPARE(second_->selectedText(), selected ? QStringLiteral("def") : QString());
    // Holds for the three ways of arriving: one exit followed by one enter, in that order.
    QCOMPARE(log_, (QStringList{"exit first", "enter second"}));
}

void TstAdapters::giveFocusEntersAndExitsOnce() {
    sokuho::giveFocus(second_);
    sokuho::giveFocus(second_);  // already there: nothing
    // Gives events still in the queue the chance to cause a second enter or exit, which the log
    // below would show.
    QCoreApplication::processEvents();
    QCOMPARE(sokuho::logicalFocus(window_), second_);
    // Page 1 is hidden, so the next stop after second_ is the field outside the pages.
    QTest::keyClick(second_, Qt::Key_Tab);  // Qt's own move afterwards
    QCOMPARE(log_, (QStringList{"exit first", "enter second", "exit second", "enter outside"}));
}

void TstAdapters::giveFocusWhileWindowInactive() {
    // A window of its own, without a parent. While it is active, Qt sends the fields of window_ no
    // focus-in event.
    QWidget box;  // a modal box has just taken the activation
    box.show();
    box.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    sokuho::giveFocus(second_);
    // The enter and the selection must come from giveFocus itself, as the window is not active and
    // no focus event can cause them.
    QCOMPARE(log_, (QStringList{"exit first", "enter second"}));
    QCOMPARE(second_->selectedText(), QStringLiteral("def"));
    box.close();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_));
    QVERIFY(second_->hasFocus());
    // Now the real focus-in arrives for second_. The log must not grow, or a handler for entering
    // would run twice for one move.
    QCOMPARE(log_, (QStringList{"exit first", "enter second"}));
}

void TstAdapters::menuBarPopupAndDeactivationAreNoExit() {
    // Alt and a menu title: the menu bar, then its menu take the keyboard.
    QTest::keyClick(first_, Qt::Key_P, Qt::AltModifier);
    // The menu may open a little after the key press, so this waits until it is there.
    QTRY_VERIFY(QApplication::activePopupWidget());
    QCOMPARE(sokuho::logicalFocus(window_), first_);
    // The first Escape closes the menu and the second one leaves the menu bar, which hands the
    // keyboard back to the field.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Another window taking the activation, then giving it back.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    other.close();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_));
    // Covers both the menu and the other window: the log is empty if neither of them made first_
    // exit or enter again.
    QCOMPARE(log_, QStringList());
    QCOMPARE(sokuho::logicalFocus(window_), first_);
    QVERIFY(first_->hasFocus());
}

// Checks the log directly after setActivePage, before the event loop runs, so the exit, the show
// and the enter must all happen inside that call. A handler for leaving a field can then still
// work with the old page.
void TstAdapters::pageSwitchOrder() {
    sokuho::giveFocus(second_);
    log_.clear();
    QSignalSpy shown(pages_, &PageControl::pageShown);
    pages_->setActivePage(1);
    // The exit before the new page shows; then its first tab stop (the button; the disabled
    // field is passed over).
    QCOMPARE(log_, (QStringList{"exit second", "show page1", "enter button"}));
    QCOMPARE(shown.count(), 1);
    // The first argument of the one signal sent is the index of the page now shown.
    QCOMPARE(shown.at(0).at(0).toInt(), 1);
    QCoreApplication::processEvents();
    QVERIFY(button_->hasFocus());
    // The button's raised bevel is the visible sign that it was entered.
    QCOMPARE(button_->bevelOuter(), TCuteButton::Bevel::Raised);
}

void TstAdapters::pageSwitchShowHandlerPlacesFocus() {
    // The handler chooses a field while the switch is still under way. The log must then hold no
    // "enter button", which means that the default of the first tab stop gives way to the
    // handler's choice.
    connect(pages_, &PageControl::pageShown, this, [this] { sokuho::giveFocus(onPage1_); });
    pages_->setActivePage(1);
    QCoreApplication::processEvents();
    QCOMPARE(log_, (QStringList{"exit first", "show page1", "enter onPage1"}));
    QVERIFY(onPage1_->hasFocus());
    QCOMPARE(onPage1_->selectedText(), onPage1_->text());
}

void TstAdapters::pageSwitchToActivePageDoesNothing() {
    QSignalSpy shown(pages_, &PageControl::pageShown);
    // Page 0 is already the active one, so no signal is expected.
    pages_->setActivePage(0);
    QCOMPARE(shown.count(), 0);
    // Focus outside the pages stays where it is.
    sokuho::giveFocus(outside_);
    // Removes the move from first_ to outside_, leaving what the page switch alone logs.
    log_.clear();
    pages_->setActivePage(1);
    QCoreApplication::processEvents();
    QCOMPARE(log_, QStringList{"show page1"});
    // The focus moves along with the page when it was inside the pages. Outside them, the
    // operator's field keeps it.
    QVERIFY(outside_->hasFocus());
}

// A plus joins keys pressed together and a blank separates steps: "alt+p s" is Alt with P, then S
// alone.
void TstAdapters::pageSwitchFromKeyboardMenu_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("alt+letter on the bar") << "alt+s";
    QTest::newRow("alt, arrow, return") << "alt s";
    QTest::newRow("alt+title, item letter in the menu") << "alt+p s";
}

void TstAdapters::pageSwitchFromKeyboardMenu() {
    QFETCH(QString, path);
    // Connected as a window's own handler would be, so these rows combine the menu taking the
    // keyboard with a handler that places the focus.
    connect(pages_, &PageControl::pageShown, this, [this] { sokuho::giveFocus(onPage1_); });
    sokuho::giveFocus(second_);
    log_.clear();
    if (path == "alt+s") {
        // S belongs to the item that sits on the bar itself, so the page switches without a menu
        // opening.
        QTest::keyClick(second_, Qt::Key_S, Qt::AltModifier);
    } else if (path == "alt s") {
        QTest::keyClick(second_, Qt::Key_Alt, Qt::AltModifier);
        // Alt alone moves Qt's focus to the bar, starting at the Pages title. Right then goes to
        // the item beside it, and Return triggers it.
        QCOMPARE(QApplication::focusWidget(), menuBar_);
        QTest::keyClick(menuBar_, Qt::Key_Right);
        QTest::keyClick(menuBar_, Qt::Key_Return);
    } else {
        QTest::keyClick(second_, Qt::Key_P, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        // The open menu has the keyboard now, so the letter goes to it, without Alt.
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_S);
    }
    QCoreApplication::processEvents();
    QCOMPARE(pages_->activePage(), 1);
    // The menu bar or menu held the keyboard in between, yet second_ exits once, at the switch
    // itself. A menu that closes late must not pull the focus back to second_.
    QCOMPARE(log_, (QStringList{"exit second", "show page1", "enter onPage1"}));
    QCOMPARE(sokuho::logicalFocus(window_), onPage1_);
    // The widget the window gives the keyboard to (the offscreen platform may leave the window
    // inactive after a menu closed).
    QCOMPARE(window_->focusWidget(), onPage1_);
}

// The room is given as a part of the needed width and not in pixels, so the rows hold for whatever
// font is installed.
void TstAdapters::radioCaptionsFit_data() {
    QTest::addColumn<double>("room");  // the width the group gives, in parts of what it needs
    QTest::addColumn<bool>("condensed");
    QTest::newRow("a tenth too narrow: condensed to fit") << 0.9 << true;
    QTest::newRow("wide enough: as it is") << 1.5 << false;
}

void TstAdapters::radioCaptionsFit() {
    // The run selector is designed 62 pixels wide for a narrow font; a wider stand-in must not
    // cut its captions.
    QFETCH(double, room);
    QFETCH(bool, condensed);
    QWidget window;
    auto* group = new RadioGroup(&window);
    group->setItems({QStringLiteral("1st run"), QStringLiteral("2nd run")});
    group->setGeometry(0, 0, 400, 62);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Measured while the group is 400 wide, with room to spare for the caption.
    const int needed = group->button(1)->sizeHint().width();
    const int frame = group->width() - group->button(1)->width();
    // The frame is what the group uses around a button. With a needed width of 80, the factor 0.9
    // leaves the button 72 pixels and 1.5 leaves it 120.
    group->resize(frame + static_cast<int>(needed * room), 62);
    QCoreApplication::processEvents();
    for (int i = 0; i < group->count(); ++i) {
        QRadioButton* b = group->button(i);
        // One pixel of slack allows for rounding between the measured caption and the laid-out
        // button.
        QVERIFY2(b->sizeHint().width() <= b->width() + 1, qPrintable(b->text()));
        // Condensing shows as a font stretch that differs from the group's own, so the wide row
        // also makes sure that captions are not narrowed without need.
        QCOMPARE(b->font().stretch() != group->font().stretch(), condensed);
    }
}

// The write column picks the memo call: 0 appends a line, 1 appends to the last line and 2
// replaces the text.
void TstAdapters::memoProgramWritesLeaveNothingToUndo_data() {
    QTest::addColumn<int>("write");
    QTest::addColumn<QString>("afterWrite");
    QTest::newRow("a line appended") << 0 << "ab\nsent";
    QTest::newRow("a tail appended") << 1 << "ab sent";
    QTest::newRow("the text set") << 2 << " sent";
}

void TstAdapters::memoProgramWritesLeaveNothingToUndo() {
    QFETCH(int, write);
    QFETCH(QString, afterWrite);
    MemoField memo;
    QTest::keyClicks(&memo, QStringLiteral("ab"));
    // Makes sure that there is something to undo at the start. Otherwise the check after the write
    // would pass even if the write cleared nothing.
    QVERIFY(memo.document()->isUndoAvailable());
    switch (write) {
        case 0:
            memo.appendProgramLine(QStringLiteral("sent"));
            break;
        case 1:
            memo.appendProgramText(QStringLiteral(" sent"));
            break;
        default:
            memo.setProgramText(QStringLiteral(" sent"));
    }
    QCOMPARE(memo.toPlainText(), afterWrite);
    // If an undo step were left, the operator could take back a text the program wrote, or bring
    // back the typing from before it.
    QVERIFY(!memo.document()->isUndoAvailable());
    // The operator's own typing stays undoable, and undoing it leaves the program's text.
    memo.moveCursor(QTextCursor::End);
    QTest::keyClicks(&memo, QStringLiteral("x"));
    QVERIFY(memo.document()->isUndoAvailable());
    // Takes back the typed x and stops there: after the tail was appended, the text is "ab sent"
    // again and not "ab".
    memo.undo();
    QCOMPARE(memo.toPlainText(), afterWrite);
    QVERIFY(!memo.document()->isUndoAvailable());
}

// Widgets need a full QApplication, and the tests that wait for an active window need a platform
// that can activate one.
QTEST_MAIN(TstAdapters)
#include "tst_adapters.moc"
