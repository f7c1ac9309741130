// The integer edit: what typing leaves in it, its value both ways, and leaving it.

#include <QClipboard>
#include <QSignalSpy>
#include <QtTest>

#include "controls/error_display.h"
#include "controls/int_edit.h"
#include "platform/error.h"

// Types, pastes and moves the focus in an integer edit inside an active window, then compares its
// text, its value and the errors reported. init() runs before each function and each data row; it
// enters edit_ as if by Tab and diverts the error display into errors_, so a test can count
// reports. Bad input shows up in two ways: value() and setValue() throw sokuho::Error to their
// caller, while leaving the field reports through the display. The leave tests move on to next_
// and process pending events before they look at errors_.
class TstIntEdit : public QObject {
    Q_OBJECT

    QWidget* window_ = nullptr;
    TintEdit* edit_ = nullptr;
    EditField* next_ = nullptr;
    QStringList errors_;

private slots:
    void init();
    void cleanup();

    void newFieldReadsZero();
    void typing_data();
    void typing();
    void pasteIsNotFiltered();
    void valueRead_data();
    void valueRead();
    void valueWrite_data();
    void valueWrite();
    void unsafeFormatIsRefused_data();
    void unsafeFormatIsRefused();
    void leaveNormalisesAfterExit();
    void leaveWithBadTextReportsOnceAndKeepsText();
    void menuBarOrDeactivationIsNoLeave();
};

void TstIntEdit::init() {
    errors_.clear();
    // The handler captures this object, so cleanup() has to take it out again.
    sokuho::setErrorDisplay([this](const QString& text) { errors_ << text; });
    window_ = new QWidget;
    edit_ = new TintEdit(window_);
    next_ = new EditField(window_);
    next_->move(0, 40);
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_));
    // The edit may already have the focus from the activation, and setting it again would send no
    // event. Going through next_ first makes the edit really receive a focus-in with the Tab
    // reason, which selects its "0".
    next_->setFocus(Qt::OtherFocusReason);
    edit_->setFocus(Qt::TabFocusReason);
}

void TstIntEdit::cleanup() {
    // Deleted while the handler is still installed, so a report made on the way down would still
    // land in errors_.
    delete window_;
    sokuho::setErrorDisplay({});
}

void TstIntEdit::newFieldReadsZero() {
    TintEdit edit;
    QCOMPARE(edit.text(), QStringLiteral("0"));
    QCOMPARE(edit.value(), 0);
    QVERIFY(edit.alignment() & Qt::AlignRight);
}

void TstIntEdit::typing_data() {
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("keyDowns");
    QTestEventList digits;  // the focus arrived by Tab: the "0" is selected and typed over
    digits.addKeyClicks("042");
    QTest::newRow("digits over the selection") << digits << "042" << 3;
    QTestEventList letters;
    // Refused keys must not even replace the selected "0". The minus is among them, although
    // value() reads a negative text.
    letters.addKeyClicks("a-+ .x");
    QTest::newRow("letters, signs and blanks") << letters << "0" << 6;
    // Step by step: 1 gives "1", a is refused, 2 gives "12", Backspace leaves "1" and 3 makes
    // "13". That is five keys, the refused one included.
    QTestEventList mixed;
    mixed.addKeyClicks("1a2");
    mixed.addKeyClick(Qt::Key_Backspace);
    mixed.addKeyClicks("3");
    QTest::newRow("mixed with backspace") << mixed << "13" << 5;
    QTest::newRow("nothing") << QTestEventList() << "0" << 0;
}

void TstIntEdit::typing() {
    QFETCH(QTestEventList, keys);
    QFETCH(QString, text);
    QFETCH(int, keyDowns);
    QSignalSpy downs(edit_, &EditField::keyDown);
    keys.simulate(edit_);
    QCOMPARE(edit_->text(), text);
    QCOMPARE(downs.count(), keyDowns);  // every key is seen by the window, refused or not
}

// The filter works on typed keys only. Letters can therefore get in by paste, and value() has to
// cope with them.
void TstIntEdit::pasteIsNotFiltered() {
    QApplication::clipboard()->setText(QStringLiteral("1x"));
    QTest::keyClick(edit_, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit_->text(), QStringLiteral("1x"));
}

// Blanks are accepted before the number but not after it, and one step beyond the int range is an
// error instead of a wrapped number. Where ok is false, the value column is not used.
void TstIntEdit::valueRead_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "42" << true << 42;
    QTest::newRow("leading zeros") << "007" << true << 7;
    QTest::newRow("leading blanks and sign") << "  -12" << true << -12;
    QTest::newRow("plus") << "+5" << true << 5;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    // 2147483648 does not fit an int, so the literal is written as long long, negated and only
    // then narrowed.
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483648LL);
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blank") << " " << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("trailing blank") << "12 " << false << 0;
    QTest::newRow("letters") << "1x" << false << 0;
    QTest::newRow("too large") << "2147483648" << false << 0;
    QTest::newRow("far too large") << "99999999999999999999" << false << 0;
}

void TstIntEdit::valueRead() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    edit_->setText(text);
    if (ok) {
        QCOMPARE(edit_->value(), value);
        return;
    }
    try {
        (void)edit_->value();
        // Reached only if value() returned without throwing.
        QFAIL("no conversion error");
    } catch (const sokuho::Error& error) {
        QCOMPARE(error.text(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

void TstIntEdit::valueWrite_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "" << 7 << "7";
    QTest::newRow("negative") << "" << -5 << "-5";
    QTest::newRow("zero padded") << "%.3d" << 7 << "007";
    QTest::newRow("around text") << "No. %d %%" << 12 << "No. 12 %";
    QTest::newRow("width") << "%4d" << 42 << "  42";
}

void TstIntEdit::valueWrite() {
    QFETCH(QString, format);
    QFETCH(int, value);
    QFETCH(QString, text);
    edit_->setFormat(format);
    edit_->setValue(value);
    QCOMPARE(edit_->text(), text);
    // Skips the one format with words in it, since "No. 12 %" cannot be read back. The padded "
    // 42" can, because leading blanks are allowed.
    if (!format.contains(u'N')) QCOMPARE(edit_->value(), value);
}

// The format uses printf notation and is given a single int, so each row asks for something that
// int cannot supply or that is malformed.
void TstIntEdit::unsafeFormatIsRefused_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("string") << "%s";
    QTest::newRow("two numbers") << "%d-%d";
    QTest::newRow("pointer") << "%n";
    QTest::newRow("huge width") << "%99999d";
    QTest::newRow("dangling") << "5%";
}

void TstIntEdit::unsafeFormatIsRefused() {
    QFETCH(QString, format);
    edit_->setFormat(format);
    // The error is expected here and not from setFormat(), which takes the text without complaint.
    QVERIFY_THROWS_EXCEPTION(sokuho::Error, edit_->setValue(3));
}

void TstIntEdit::leaveNormalisesAfterExit() {
    QString textAtExit;
    connect(edit_, &EditField::exited, this, [&] { textAtExit = edit_->text(); });
    QTest::keyClicks(edit_, "007");
    QTest::keyClick(edit_, Qt::Key_Tab);
    QVERIFY(next_->hasFocus());
    // Handlers of exited still see the text as typed; only afterwards is it rewritten from its
    // value, "007" to "7".
    QCOMPARE(textAtExit, QStringLiteral("007"));
    QCOMPARE(edit_->text(), QStringLiteral("7"));
    QCoreApplication::processEvents();
    QVERIFY(errors_.isEmpty());
}

void TstIntEdit::leaveWithBadTextReportsOnceAndKeepsText() {
    // The "0" is selected on entry, so one Delete empties the field.
    QTest::keyClick(edit_, Qt::Key_Delete);
    QCOMPARE(edit_->text(), QString());
    QSignalSpy exits(edit_, &EditField::exited);
    QTest::keyClick(edit_, Qt::Key_Tab);
    // Gives a deferred report the chance to arrive, and a second one to show up as a failure.
    QCoreApplication::processEvents();
    QCOMPARE(exits.count(), 1);
    // The reported text ends with a full stop, which the text of the thrown error in valueRead()
    // does not have.
    QCOMPARE(errors_, QStringList{QStringLiteral("'' is not a valid integer value.")});
    QCOMPARE(edit_->text(), QString());
    QVERIFY(next_->hasFocus());  // the focus moves on as the operator asked
}

void TstIntEdit::menuBarOrDeactivationIsNoLeave() {
    QTest::keyClicks(edit_, "007");
    QSignalSpy exits(edit_, &EditField::exited);
    for (Qt::FocusReason reason :
         {Qt::MenuBarFocusReason, Qt::PopupFocusReason, Qt::ActiveWindowFocusReason}) {
        // The events are sent directly, so only the reason reaches the field while the real focus
        // stays put. A true leave would emit exited and turn "007" into "7".
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(edit_, &out);
        QFocusEvent in(QEvent::FocusIn, reason);
        QApplication::sendEvent(edit_, &in);
    }
    QCOMPARE(exits.count(), 0);
    QCOMPARE(edit_->text(), QStringLiteral("007"));
}

QTEST_MAIN(TstIntEdit)
#include "tst_int_edit.moc"
