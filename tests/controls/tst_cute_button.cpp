// The colour button: defaults, the bevel states, the face it paints, and the click from mouse,
// keyboard and accelerator, with and without its drop-down menu.

#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

#include "controls/cute_button.h"

using Bevel = TCuteButton::Bevel;
// Lets Bevel be a column type in a data table: mouse_data() adds such a column and mouse() fetches
// it back out of a QVariant.
Q_DECLARE_METATYPE(Bevel)

namespace {

QColor pixel(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

// Paints the button synchronously into an image of its own size, so no paint event has to arrive
// first and image coordinates equal the button's own. The checks below can therefore name pixels
// by widget position, for example row 24 as the bottom row of a 25 pixel high button.
QImage rendered(TCuteButton& button) {
    QImage image(button.size(), QImage::Format_RGB32);
    button.render(&image);
    return image;
}

// The box holding the caption's dark pixels (darker than any bevel or face colour).
QRect inkBox(const QImage& image) {
    // Starts as a null rectangle; uniting it with the first dark pixel gives just that pixel, and
    // later ones stretch it. An image without dark pixels returns it still empty, which a caller
    // must rule out before comparing positions.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100) box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace

// Drives a real, active window with two buttons through simulated events, then checks signals,
// bevel states and rendered pixels. QtTest calls init() before and cleanup() after each test
// function and each data row, so a test may change button_ freely. A slot ending in _data fills
// the table for the slot of the same name, which reads one row at a time with QFETCH. The window
// must be active and the focus must start on other_, because most checks depend on button_ gaining
// focus during the test.
class TstCuteButton : public QObject {
    Q_OBJECT

    QWidget* window_ = nullptr;
    // Both buttons are children of window_ and die with it. button_ is the one under test; other_
    // holds the focus at the start and receives the keys that move it.
    TCuteButton* button_ = nullptr;
    TCuteButton* other_ = nullptr;
    // Counts clicks of button_ from the end of init() on; it has no parent and is deleted by
    // cleanup().
    QSignalSpy* clicks_ = nullptr;

private slots:
    void init();
    void cleanup();

    void defaults();
    void focusShowsRaisedBevelOnceEntered();
    void marginsBelowMinusOneAreStoredAsMinusOne();
    void flatInsetsCaptionByOneBevel();
    void pressedCaptionMoves_data();
    void pressedCaptionMoves();
    void marginMovesOnlyAlignedCaptions_data();
    void marginMovesOnlyAlignedCaptions();
    void paintedBevels_data();
    void paintedBevels();
    void disabledFaceAndEmbossedCaption_data();
    void disabledFaceAndEmbossedCaption();
    void keys_data();
    void keys();
    void mouse_data();
    void mouse();
    void doubleClickClicksOnce();
    void clicksDuringHandler_data();
    void clicksDuringHandler();
    void dropDown_data();
    void dropDown();
    void accelerator_data();
    void accelerator();
};

// button_ is created before other_, which fixes the tab order: Tab from other_ wraps round to
// button_, and Tab from button_ goes to other_. Several tests enter and leave the button this way.
void TstCuteButton::init() {
    window_ = new QWidget;
    window_->resize(300, 200);
    button_ = new TCuteButton(window_);
    button_->move(20, 20);
    button_->setCaption(QStringLiteral("&Send"));
    other_ = new TCuteButton(window_);
    other_->move(20, 100);
    clicks_ = new QSignalSpy(button_, &TCuteButton::clicked);
    window_->show();
    window_->activateWindow();
    // Focus is only real in an active window, so setting it or checking hasFocus() before this
    // wait could fail at random.
    QVERIFY(QTest::qWaitForWindowActive(window_));
    other_->setFocus(Qt::OtherFocusReason);
}

void TstCuteButton::cleanup() {
    delete clicks_;
    delete window_;
}

// Uses a button without parent that is never shown, so the values are those of construction and
// not those init() sets, such as the caption.
void TstCuteButton::defaults() {
    TCuteButton b;
    QCOMPARE(b.size(), QSize(75, 25));
    QCOMPARE(b.focusPolicy(), Qt::StrongFocus);
    QCOMPARE(b.bevelOuter(), Bevel::None);
    QCOMPARE(b.bevelInner(), Bevel::Raised);
    QCOMPARE(b.color(), QColor(240, 240, 240));
    QCOMPARE(b.fontColor(), QColor(Qt::black));
    QCOMPARE(b.bevelHighlightColor(), QColor(255, 255, 255));
    QCOMPARE(b.bevelShadowColor(), QColor(160, 160, 160));
    QCOMPARE(b.disabledColor(), QColor(128, 128, 128));
    QCOMPARE(b.alignment(), Qt::Alignment(Qt::AlignHCenter));
    QCOMPARE(b.captionLayout(), TCuteButton::Center);
    QCOMPARE(b.marginX(), -1);
    QCOMPARE(b.marginY(), -1);
    QCOMPARE(b.bevelWidth(), 1);
    QVERIFY(b.tabFocusUp());
    QVERIFY(!b.flat() && !b.showFocusRect() && !b.useDisabledColor() && !b.egnoreContClick());
    QCOMPARE(b.dropDownDelay(), 0);
}

// Walks the focus in and out by Tab. The outer bevel follows the focus, and each signal must come
// once per crossing.
void TstCuteButton::focusShowsRaisedBevelOnceEntered() {
    QSignalSpy entered(button_, &TCuteButton::entered);
    QSignalSpy exited(button_, &TCuteButton::exited);
    QTest::keyClick(other_, Qt::Key_Tab);
    QVERIFY(button_->hasFocus());
    QCOMPARE(button_->bevelOuter(), Bevel::Raised);
    QCOMPARE(entered.count(), 1);
    QTest::keyClick(button_, Qt::Key_Tab);
    QCOMPARE(button_->bevelOuter(), Bevel::None);
    QCOMPARE(exited.count(), 1);
    // Checked a second time so that leaving is known not to emit entered again.
    QCOMPARE(entered.count(), 1);
}

void TstCuteButton::marginsBelowMinusOneAreStoredAsMinusOne() {
    button_->setMarginX(-5);
    button_->setMarginY(-2);
    QCOMPARE(button_->marginX(), -1);
    QCOMPARE(button_->marginY(), -1);
    // The width has a lower limit too: after setting 0 it still reads 1.
    button_->setBevelWidth(0);
    QCOMPARE(button_->bevelWidth(), 1);
}

void TstCuteButton::flatInsetsCaptionByOneBevel() {
    // The 75 by 25 button loses two bevel widths of 1 on each side: 75 - 4 = 71 and 25 - 4 = 21.
    // This holds at rest, although the outer bevel is None then. Flat drops one of the two widths,
    // which gives 73 by 23.
    QCOMPARE(button_->captionRect(), QRect(2, 2, 71, 21));
    button_->setFlat(true);
    QCOMPARE(button_->bevelInner(), Bevel::None);
    QCOMPARE(button_->captionRect(), QRect(1, 1, 73, 23));
    button_->setFlat(false);
    QCOMPARE(button_->bevelInner(), Bevel::Raised);
}

// The shifts follow from the caption rectangle. Pressing moves its top left corner from (2, 2) to
// (4, 4) while its right and bottom edges stay, so a left or top caption moves by the full 2, a
// centred one by half of that, and a right or bottom one not at all.
void TstCuteButton::pressedCaptionMoves_data() {
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("layout");
    QTest::addColumn<QPoint>("shift");
    QTest::newRow("left top") << int(Qt::AlignLeft) << int(TCuteButton::Top) << QPoint(2, 2);
    QTest::newRow("centre centre")
        << int(Qt::AlignHCenter) << int(TCuteButton::Center) << QPoint(1, 1);
    QTest::newRow("right bottom") << int(Qt::AlignRight) << int(TCuteButton::Bottom)
                                  << QPoint(0, 0);
}

void TstCuteButton::pressedCaptionMoves() {
    QFETCH(int, alignment);
    QFETCH(int, layout);
    QFETCH(QPoint, shift);
    // Replaces the "&Send" of init(), so no accelerator letter takes part in the measured ink.
    button_->setCaption(QStringLiteral("II"));
    button_->setAlignment(Qt::Alignment(alignment));
    button_->setLayout(layout);
    // Must be taken before the press, since the shift is the difference between the two boxes.
    const QRect atRest = inkBox(rendered(*button_));
    QTest::mousePress(button_, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(button_->bevelOuter(), Bevel::Lowered);
    QCOMPARE(button_->captionRect().topLeft(), QPoint(4, 4));
    const QRect pressed = inkBox(rendered(*button_));
    // Two empty boxes would differ by (0, 0) and let the "right bottom" row pass with nothing
    // painted.
    QVERIFY(!atRest.isEmpty());
    QCOMPARE(pressed.topLeft() - atRest.topLeft(), shift);
    QTest::mouseRelease(button_, Qt::LeftButton, {}, QPoint(5, 5));
}

// The margin goes from its default of -1 to 4, yet the expected shift is 4 and not 5: -1 places
// the caption as a margin of 0 would. A right margin pushes to the left, hence the negative sign.
void TstCuteButton::marginMovesOnlyAlignedCaptions_data() {
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("dx");
    QTest::newRow("left") << int(Qt::AlignLeft) << 4;
    QTest::newRow("centre") << int(Qt::AlignHCenter) << 0;
    QTest::newRow("right") << int(Qt::AlignRight) << -4;
}

void TstCuteButton::marginMovesOnlyAlignedCaptions() {
    QFETCH(int, alignment);
    QFETCH(int, dx);
    button_->setCaption(QStringLiteral("II"));
    button_->setAlignment(Qt::Alignment(alignment));
    const QRect without = inkBox(rendered(*button_));
    button_->setMarginX(4);
    button_->setMarginY(4);  // the centre layout takes no vertical margin
    const QRect with = inkBox(rendered(*button_));
    QCOMPARE(with.topLeft() - without.topLeft(), QPoint(dx, 0));
}

// The colours are listed per ring of one pixel, counted from the edge. Raised means white on top
// and shadow at the bottom, Lowered the reverse.
void TstCuteButton::paintedBevels_data() {
    const QColor white(255, 255, 255), shadow(160, 160, 160);
    QTest::addColumn<QString>("state");
    QTest::addColumn<QColor>("top0");  // outermost ring's top row
    QTest::addColumn<QColor>("bottom0");
    QTest::addColumn<QColor>("top1");  // second ring's top row
    QTest::addColumn<QColor>("bottom1");
    // At rest only the inner bevel is drawn, in the outermost ring.
    QTest::newRow("rest") << "rest" << white << shadow << QColor(240, 240, 240)
                          << QColor(240, 240, 240);
    // With the outer bevel showing, it takes the outermost ring and pushes the inner one into the
    // second. Pressing turns only the outer bevel over; the inner stays raised.
    QTest::newRow("focused") << "focus" << white << shadow << white << shadow;
    QTest::newRow("pressed") << "press" << shadow << white << white << shadow;
}

void TstCuteButton::paintedBevels() {
    QFETCH(QString, state);
    QFETCH(QColor, top0);
    QFETCH(QColor, bottom0);
    QFETCH(QColor, top1);
    QFETCH(QColor, bottom1);
    // Without a caption no text can cover a sampled pixel.
    button_->setCaption({});
    // The "rest" row matches neither condition and is painted as init() left it.
    if (state == "focus") QTest::keyClick(other_, Qt::Key_Tab);
    if (state == "press") QTest::mousePress(button_, Qt::LeftButton, {}, QPoint(5, 5));
    const QImage image = rendered(*button_);
    // The samples lie at x = 30 and y = 12, well away from the corners where light and dark edges
    // meet. Rows 0 and 24 and columns 0 and 74 are the outermost ring, rows 1 and 23 the second.
    QCOMPARE(pixel(image, 30, 0), top0);
    QCOMPARE(pixel(image, 0, 12), top0);  // left column like the top row
    QCOMPARE(pixel(image, 30, 24), bottom0);
    QCOMPARE(pixel(image, 74, 12), bottom0);  // right column like the bottom row
    QCOMPARE(pixel(image, 30, 1), top1);
    QCOMPARE(pixel(image, 30, 23), bottom1);
    QCOMPARE(pixel(image, 30, 12), QColor(240, 240, 240));
    if (state == "press") QTest::mouseRelease(button_, Qt::LeftButton, {}, QPoint(5, 5));
}

void TstCuteButton::disabledFaceAndEmbossedCaption_data() {
    QTest::addColumn<bool>("useDisabledColor");
    QTest::addColumn<QColor>("face");
    QTest::newRow("own colour") << false << QColor(0, 0, 255);
    QTest::newRow("disabled colour") << true << QColor(128, 128, 128);
}

void TstCuteButton::disabledFaceAndEmbossedCaption() {
    QFETCH(bool, useDisabledColor);
    QFETCH(QColor, face);
    QFont font = button_->font();
    // Antialiasing would blend the strokes with the face, and the exact colour comparisons below
    // would find nothing.
    font.setStyleStrategy(QFont::NoAntialias);
    font.setPixelSize(14);
    button_->setFont(font);
    button_->setCaption(QStringLiteral("H"));
    button_->setColor(QColor(0, 0, 255));
    button_->setFontColor(QColor(255, 255, 0));
    button_->setUseDisabledColor(useDisabledColor);
    button_->setEnabled(false);
    const QImage image = rendered(*button_);
    // This point lies inside the bevels and beside the centred letter, so it shows the plain face.
    QCOMPARE(pixel(image, 4, 4), face);
    // Highlight below right of the shadow-coloured strokes: a shadow pixel whose lower right
    // neighbour is white exists, and the font colour is nowhere.
    bool embossed = false, fontColour = false;
    // The bounds keep the scan off the bevels, which use the same white and shadow colours. The
    // last pixel visited is (71, 21), and its lower right neighbour (72, 22) is still within the
    // caption rectangle.
    for (int y = 2; y < 22; ++y)
        for (int x = 2; x < 72; ++x) {
            if (pixel(image, x, y) == QColor(160, 160, 160) &&
                pixel(image, x + 1, y + 1) == QColor(255, 255, 255))
                embossed = true;
            if (pixel(image, x, y) == QColor(255, 255, 0)) fontColour = true;
        }
    QVERIFY(embossed);
    QVERIFY(!fontColour);
}

void TstCuteButton::keys_data() {
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<int>("clicks");
    QTestEventList space;
    space.addKeyClick(Qt::Key_Space);
    QTest::newRow("space") << space << 1;
    // Shows that space clicks on release and not on press: another key in between cancels it, so
    // the release gives nothing.
    QTestEventList interrupted;
    interrupted.addKeyPress(Qt::Key_Space);
    interrupted.addKeyClick(Qt::Key_A);
    interrupted.addKeyRelease(Qt::Key_Space);
    QTest::newRow("space, other key, space up") << interrupted << 0;
    QTestEventList enter;
    enter.addKeyClick(Qt::Key_Return);
    QTest::newRow("return") << enter << 1;
    QTestEventList keypad;
    keypad.addKeyClick(Qt::Key_Enter, Qt::KeypadModifier);
    QTest::newRow("keypad enter") << keypad << 1;
    QTestEventList shiftEnter;
    shiftEnter.addKeyClick(Qt::Key_Return, Qt::ShiftModifier);
    QTest::newRow("shift+return") << shiftEnter << 1;
    // S is the accelerator letter of "&Send", but without Alt it must not click, even with the
    // focus on the button.
    QTestEventList letter;
    letter.addKeyClick(Qt::Key_S);
    QTest::newRow("plain letter") << letter << 0;
}

void TstCuteButton::keys() {
    QFETCH(QTestEventList, keys);
    QFETCH(int, clicks);
    QTest::keyClick(other_, Qt::Key_Tab);
    QVERIFY(button_->hasFocus());
    keys.simulate(button_);
    QCOMPARE(clicks_->count(), clicks);
    // The button still has the focus, so after every sequence, the cancelled one included, the
    // bevel must be back to Raised.
    QCOMPARE(button_->bevelOuter(), Bevel::Raised);
}

void TstCuteButton::mouse_data() {
    QTest::addColumn<bool>("tabFocusUp");
    QTest::addColumn<bool>("releaseInside");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<Bevel>("after");
    QTest::newRow("inside") << true << true << 1 << Bevel::Raised;
    // Without tabFocusUp the bevel after a release depends on where the pointer is: inside stays
    // Raised, outside falls back to None although the button has the focus. With tabFocusUp the
    // focus alone keeps it Raised.
    QTest::newRow("inside, no focus bevel") << false << true << 1 << Bevel::Raised;
    QTest::newRow("outside") << true << false << 0 << Bevel::Raised;
    QTest::newRow("outside, no focus bevel") << false << false << 0 << Bevel::None;
}

void TstCuteButton::mouse() {
    QFETCH(bool, tabFocusUp);
    QFETCH(bool, releaseInside);
    QFETCH(int, clicks);
    QFETCH(Bevel, after);
    button_->setTabFocusUp(tabFocusUp);
    QSignalSpy entered(button_, &TCuteButton::entered);
    int clicksWhilePressed = -1;
    // Space is a value the check does not accept, so a handler that never ran cannot pass for one
    // that saw Lowered.
    Bevel bevelInHandler = Bevel::Space;
    connect(button_, &TCuteButton::clicked, this, [&] { bevelInHandler = button_->bevelOuter(); });
    QTest::mousePress(button_, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(button_->hasFocus());
    QCOMPARE(entered.count(), 1);
    QCOMPARE(button_->bevelOuter(), Bevel::Lowered);
    // Saved before the release to prove that the click comes from the release and not from the
    // press.
    clicksWhilePressed = clicks_->count();
    // The button is 75 wide, so x = 200 is well outside it while still inside the window.
    QTest::mouseRelease(button_, Qt::LeftButton, {}, releaseInside ? QPoint(5, 5) : QPoint(200, 5));
    QCOMPARE(clicksWhilePressed, 0);
    QCOMPARE(clicks_->count(), clicks);
    if (clicks) QCOMPARE(bevelInHandler, Bevel::Lowered);  // still sunk while it runs
    QCOMPARE(button_->bevelOuter(), after);
}

void TstCuteButton::doubleClickClicksOnce() {
    // The sequence the platform delivers: the second press comes both as a press and as a
    // double click.
    const QPointF p(5, 5);
    const QPointF g = button_->mapToGlobal(p);
    // Sends each event straight to the button so that the exact order is kept. The argument held
    // is the state after the event, which is why a release passes NoButton.
    auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
        QMouseEvent event(type, p, g, Qt::LeftButton, held, {});
        QApplication::sendEvent(button_, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    // The first press and release make the one click. The second press, the double click and the
    // last release must add none.
    QCOMPARE(clicks_->count(), 1);
    QCOMPARE(button_->bevelOuter(), Bevel::Raised);
}

// Three clicks are made in all: the Return that starts the handler, one nested inside it and one
// queued behind it. Ignoring leaves only the first, so the queued pair must be dropped too,
// although the handler itself never delivers it.
void TstCuteButton::clicksDuringHandler_data() {
    QTest::addColumn<bool>("egnoreContClick");
    QTest::addColumn<int>("handlerRuns");
    QTest::newRow("ignored") << true << 1;
    QTest::newRow("not ignored") << false << 3;
}

void TstCuteButton::clicksDuringHandler() {
    QFETCH(bool, egnoreContClick);
    QFETCH(int, handlerRuns);
    button_->setEgnoreContClick(egnoreContClick);
    int runs = 0;
    connect(button_, &TCuteButton::clicked, this, [&] {
        // Only the first run makes further clicks; without this return the nested click would
        // recurse without end.
        if (++runs > 1) return;
        // The operator clicks again while the send blocks: once at once (a pump inside the
        // handler), once queued behind it.
        QTest::mouseClick(button_, Qt::LeftButton, {}, QPoint(5, 5));
        // The event queue takes ownership of posted events, so they must be on the heap and are
        // not deleted here.
        QCoreApplication::postEvent(
            button_, new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5),
                                     button_->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                                     Qt::LeftButton, {}));
        QCoreApplication::postEvent(
            button_,
            new QMouseEvent(QEvent::MouseButtonRelease, QPointF(5, 5),
                            button_->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::NoButton, {}));
    });
    QTest::keyClick(other_, Qt::Key_Tab);
    QTest::keyClick(button_, Qt::Key_Return);
    // Delivers the posted press and release if they are still waiting, so that the count is final.
    QCoreApplication::processEvents();
    QCOMPARE(runs, handlerRuns);
    // Once the handler is back, the button clicks again.
    runs = 10;
    // Starting from 10 makes the handler return at once, so this click posts nothing more and the
    // count must reach exactly 11.
    QTest::keyClick(button_, Qt::Key_Return);
    QCOMPARE(runs, 11);
}

// Each row expects either one menu or one click, never both. With a delay, only holding the mouse
// or space opens the menu, and that hold uses up the click; Return has no hold and clicks. Without
// a delay, all three open the menu at once.
void TstCuteButton::dropDown_data() {
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("menus");
    QTest::addColumn<int>("clicks");
    QTest::newRow("delay, short press") << 500 << "press release" << 0 << 1;
    QTest::newRow("delay, held press") << 500 << "press hold release" << 1 << 0;
    QTest::newRow("delay, held space") << 500 << "space hold" << 1 << 0;
    QTest::newRow("delay, short space") << 500 << "space" << 0 << 1;
    QTest::newRow("delay, enter") << 500 << "enter" << 0 << 1;
    QTest::newRow("no delay, press") << 0 << "press release" << 1 << 0;
    QTest::newRow("no delay, space") << 0 << "space" << 1 << 0;
    QTest::newRow("no delay, enter") << 0 << "enter" << 1 << 0;
}

void TstCuteButton::dropDown() {
    QFETCH(int, delay);
    QFETCH(QString, action);
    QFETCH(int, menus);
    QFETCH(int, clicks);
    // On the stack although it has a parent: it is destroyed at the end of this function, before
    // cleanup() deletes window_, and so is not deleted twice.
    QMenu menu(window_);
    menu.addAction(QStringLiteral("item"));
    button_->setDropDownMenu(&menu);
    button_->setDropDownDelay(delay);
    int shown = 0;
    QPoint shownAt;
    connect(&menu, &QMenu::aboutToShow, this, [&] {
        ++shown;
        // The signal comes before the menu is on screen, so position and closing have to wait for
        // the next turn of the event loop. Nothing else here closes the menu.
        QTimer::singleShot(0, &menu, [&] {
            shownAt = menu.pos();
            menu.close();
        });
    });
    QTest::keyClick(other_, Qt::Key_Tab);
    const QPoint p(5, 5);
    if (action.startsWith("press")) {
        QTest::mousePress(button_, Qt::LeftButton, {}, p);
        if (action.contains("hold")) {
            QVERIFY(button_->dropDownTimer());
            QCOMPARE(button_->dropDownTimer()->interval(), delay);
            // Fires the timer by hand instead of waiting 500 ms; the interval was checked just
            // above.
            button_->dropDownTimer()->fire();
        }
        QTest::mouseRelease(button_, Qt::LeftButton, {}, p);
    } else if (action.startsWith("space")) {
        QTest::keyPress(button_, Qt::Key_Space);
        if (action.contains("hold")) button_->dropDownTimer()->fire();
        QTest::keyRelease(button_, Qt::Key_Space);
    } else {
        QTest::keyClick(button_, Qt::Key_Return);
    }
    QCOMPARE(shown, menus);
    QCOMPARE(clicks_->count(), clicks);
    // No timer may outlive the action, whether it fired, was cut short by an early release or was
    // not needed.
    QVERIFY(!button_->dropDownTimer());
    // The menu opens with its top left corner at the button's bottom left corner.
    if (menus) QCOMPARE(shownAt, button_->mapToGlobal(QPoint(0, button_->height())));
    QCOMPARE(button_->bevelOuter(), Bevel::Raised);
    // No swallowed click is left over for the next one.
    button_->setDropDownMenu(nullptr);
    // With the menu detached Return clicks again, also in the "no delay" rows, where it opened the
    // menu before.
    QTest::keyClick(button_, Qt::Key_Return);
    QCOMPARE(clicks_->count(), clicks + 1);
}

void TstCuteButton::accelerator_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("clicks");
    QTest::newRow("shown") << "shown" << 1;
    QTest::newRow("disabled") << "disabled" << 0;
    QTest::newRow("parent hidden") << "hidden" << 0;
}

void TstCuteButton::accelerator() {
    QFETCH(QString, state);
    QFETCH(int, clicks);
    auto* page = new QWidget(window_);
    page->setGeometry(0, 150, 200, 40);
    auto* onPage = new TCuteButton(page);
    // G becomes the accelerator; the doubled ampersand stands for a literal one and must not
    // define another.
    onPage->setCaption(QStringLiteral("&Go && stop"));
    // A child added to a window that is already visible stays hidden until it is shown.
    page->show();
    QSignalSpy pageClicks(onPage, &TCuteButton::clicked);
    if (state == "disabled") onPage->setEnabled(false);
    // Hides only the parent: the button is never hidden itself, yet its accelerator must stop
    // working.
    if (state == "hidden") page->hide();
    QTest::keyClick(other_, Qt::Key_G, Qt::AltModifier);
    QCOMPARE(pageClicks.count(), clicks);
    // Alt+S belongs to button_, which is visible and enabled in every row. It proves that
    // accelerators do work here, so a count of 0 for Alt+G is not due to keys getting lost.
    QTest::keyClick(other_, Qt::Key_S, Qt::AltModifier);
    QCOMPARE(clicks_->count(), 1);
}

// Supplies main() with the QApplication that widgets need. The include after it is required
// because a Q_OBJECT class is declared in this source file.
QTEST_MAIN(TstCuteButton)
#include "tst_cute_button.moc"
