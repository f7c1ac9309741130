/*
 * Draws a bevelled push button and turns the mouse, Space, Enter and an Alt accelerator into
 * clicked() or a drop-down menu. The input handlers record what is held down, set the outer bevel,
 * and end in click() or showDropDownMenu(); a one-shot timer can delay the menu. Because the menu
 * swallows the release that should end the press, showDropDownMenu() finishes that press itself.
 * Slots and nested event loops may delete the button, so click(), showDropDownMenu() and
 * keyboardPress() hold a QPointer across them.
 */
#include "controls/cute_button.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QPainter>

const QColor TCuteButton::btnFace(240, 240, 240);
const QColor TCuteButton::btnHighlight(255, 255, 255);
const QColor TCuteButton::btnShadow(160, 160, 160);
const QColor TCuteButton::gray(128, 128, 128);

// The button is also the parent, so a timer still pending is deleted along with it.
TCuteButtonTimer::TCuteButtonTimer(TCuteButton* button) : QTimer(button), button_(button) {
    setSingleShot(true);
    connect(this, &QTimer::timeout, this, &TCuteButtonTimer::fire);
}

void TCuteButtonTimer::fire() {
    stop();
    button_->dropDownTimerFired();
}

TCuteButton::TCuteButton(QWidget* parent)
    : QWidget(parent),
      color_(btnFace),
      disabledColor_(gray),
      bevelHighlightColor_(btnHighlight),
      bevelShadowColor_(btnShadow) {
    sokuho::trackFocus();
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background with this set, so paintEvent() has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(75, 25);
}

TCuteButton::~TCuteButton() = default;

// --- properties -------------------------------------------------------------------------------

void TCuteButton::setColor(const QColor& color) {
    color_ = color;
    update();
}

void TCuteButton::setFontColor(const QColor& color) {
    fontColor_ = color;
    update();
}

void TCuteButton::setCaption(const QString& caption) {
    caption_ = caption;
    updateShortcut();
    update();
}

void TCuteButton::setAlignment(Qt::Alignment alignment) {
    // Vertical flags are dropped because layout_ decides the vertical place; with no horizontal
    // flag left, the caption is centred.
    alignment_ = alignment & Qt::AlignHorizontal_Mask;
    if (!alignment_) alignment_ = Qt::AlignHCenter;
    update();
}

void TCuteButton::setLayout(Layout layout) {
    layout_ = layout;
    update();
}

void TCuteButton::setMarginX(int margin) {
    // -1 stands for no margin and captionRect() tests for exactly that, so lower values are raised
    // to it.
    marginX_ = qMax(-1, margin);
    update();
}

void TCuteButton::setMarginY(int margin) {
    marginY_ = qMax(-1, margin);
    update();
}

void TCuteButton::setBevelWidth(int width) {
    bevelWidth_ = qMax(1, width);
    update();
}

void TCuteButton::setFlat(bool flat) {
    flat_ = flat;
    // captionRect() insets by one bevel when flat and by two otherwise, so flat_ and the inner
    // bevel have to change together.
    bevelInner_ = flat ? Bevel::None : Bevel::Raised;
    update();
}

void TCuteButton::setShowFocusRect(bool show) {
    showFocusRect_ = show;
    update();
}

void TCuteButton::setUseDisabledColor(bool use) {
    useDisabledColor_ = use;
    if (!isEnabled()) update();
}

void TCuteButton::setDisabledColor(const QColor& color) {
    disabledColor_ = color;
    if (!isEnabled()) update();
}

void TCuteButton::setBevelHighlightColor(const QColor& color) {
    bevelHighlightColor_ = color;
    update();
}

void TCuteButton::setBevelShadowColor(const QColor& color) {
    bevelShadowColor_ = color;
    update();
}

void TCuteButton::setDropDownMenu(QMenu* menu) {
    dropDownMenu_ = menu;
    update();
}

void TCuteButton::setBevelOuter(Bevel bevel) {
    if (bevelOuter_ == bevel) return;
    bevelOuter_ = bevel;
    update();
}

TCuteButton::Bevel TCuteButton::restingFocusBevel() const {
    return tabFocusUp_ ? Bevel::Raised : Bevel::None;
}

// --- painting ---------------------------------------------------------------------------------

namespace {

// One 3-D frame, `width` rings deep, shrinking r by as much. In each ring the top and left lines
// take the first colour, the bottom and right lines (corners included) the second.
void frame3D(QPainter& p, QRect& r, const QColor& topLeft, const QColor& bottomRight, int width) {
    // Two rings take a 75 by 25 rectangle down to 71 by 21. The size test ends the loop when a
    // wide bevel has used up a small button.
    for (int i = 0; i < width && r.width() > 0 && r.height() > 0; ++i) {
        p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
        r.adjust(1, 1, -1, -1);
    }
}

}  // namespace

QRect TCuteButton::captionRect() const {
    // With a bevel width of 1, a raised 75 by 25 button leaves 71 by 21 for the caption, starting
    // at (2, 2).
    const int inset = flat_ ? bevelWidth_ : 2 * bevelWidth_;
    QRect r = rect().adjusted(inset, inset, -inset, -inset);
    if (marginX_ != -1) {
        if (alignment_ & Qt::AlignLeft) r.setLeft(r.left() + marginX_);
        if (alignment_ & Qt::AlignRight) r.setRight(r.right() - marginX_);
    }
    if (marginY_ != -1) {
        if (layout_ == Top) r.setTop(r.top() + marginY_);
        if (layout_ == Bottom) r.setBottom(r.bottom() - marginY_);
    }
    // Only the top left corner moves; the right and bottom edges stay. Text aligned left or top
    // shifts by 2 pixels when the button sinks, and centred text by about 1.
    if (bevelOuter_ == Bevel::Lowered) r.setTopLeft(r.topLeft() + QPoint(2, 2));
    return r;
}

void TCuteButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor face = (useDisabledColor_ && !isEnabled()) ? disabledColor_ : color_;
    QRect r = rect();
    p.fillRect(r, face);
    // The first frame shrinks r, so the inner bevel is drawn inside the outer one.
    for (Bevel bevel : {bevelOuter_, bevelInner_}) {
        if (bevel == Bevel::Lowered)
            frame3D(p, r, bevelShadowColor_, bevelHighlightColor_, bevelWidth_);
        else if (bevel == Bevel::Raised)
            frame3D(p, r, bevelHighlightColor_, bevelShadowColor_, bevelWidth_);
    }

    QRect caption = captionRect();
    const int vertical = layout_ == Top      ? Qt::AlignTop
                         : layout_ == Bottom ? Qt::AlignBottom
                                             : Qt::AlignVCenter;
    const int flags = Qt::TextSingleLine | Qt::TextShowMnemonic | int(alignment_) | vertical;
    p.setFont(font());
    if (isEnabled()) {
        p.setPen(fontColor_);
        p.drawText(caption, flags, caption_);
    } else {
        p.setPen(btnHighlight);
        // The light copy goes first, one pixel down and right, so that the grey text on top of it
        // looks engraved.
        p.drawText(caption.translated(1, 1), flags, caption_);
        p.setPen(btnShadow);
        p.drawText(caption, flags, caption_);
    }

    if (showFocusRect_ && focused_) {
        const QRect focusRect = caption.adjusted(2, 2, -2, -2);
        QPen pen(fontColor_);
        pen.setDashPattern({1, 1});
        p.setPen(pen);
        // drawRect() with a one-pixel pen covers one column and one row more than the rectangle's
        // size, hence the -1.
        p.drawRect(focusRect.adjusted(0, 0, -1, -1));
    }
}

// --- click ------------------------------------------------------------------------------------

void TCuteButton::click() {
    if (skipNextClick_) {
        skipNextClick_ = false;
        return;
    }
    // Without this flag, each click emits at once, even one made while a handler is still running.
    if (!egnoreContClick_) {
        emit clicked();
        return;
    }
    // The handler is detached while it runs and while the events that queued up meanwhile are
    // handled: clicks among them find nothing to run.
    if (inClick_) return;
    const bool hasHandler = isSignalConnected(QMetaMethod::fromSignal(&TCuteButton::clicked));
    QPointer<TCuteButton> self(this);
    inClick_ = true;
    if (hasHandler) {
        emit clicked();
        QApplication::processEvents();
    }
    if (self) inClick_ = false;
}

// --- drop-down --------------------------------------------------------------------------------

void TCuteButton::startDropDown() {
    if (dropDownDelay_ <= 0) {
        showDropDownMenu();
    } else if (!dropDownTimer_) {
        // A timer already running is left alone, so the repeated presses of a held Space do not
        // start the delay again.
        dropDownTimer_ = new TCuteButtonTimer(this);
        dropDownTimer_->setInterval(dropDownDelay_);
        dropDownTimer_->start();
    }
}

void TCuteButton::dropDownTimerFired() {
    discardDropDownTimer();
    if (keyboardDropDown_) {
        showDropDownMenu();
    } else if (leftDown_) {
        showDropDownMenu();
        leftDown_ = false;
        clickArmed_ = false;
    }
}

void TCuteButton::discardDropDownTimer() {
    if (!dropDownTimer_) return;
    dropDownTimer_->stop();
    // This is reached from the timer's own fire(), so the timer must outlive the call; deleting it
    // here would destroy an object whose method is still running.
    dropDownTimer_->deleteLater();
    dropDownTimer_ = nullptr;
}

void TCuteButton::showDropDownMenu() {
    if (!dropDownMenu_) return;
    const QPoint at = mapToGlobal(QPoint(0, height()));
    QPointer<TCuteButton> self(this);
    // Set before the events are handled, so that a release already waiting in the queue does not
    // click as well as open the menu.
    skipNextClick_ = true;
    QApplication::processEvents();
    // The events just handled may have deleted the button or taken its menu away, so both are
    // tested again.
    if (self && dropDownMenu_) dropDownMenu_->exec(at);
    if (!self) return;
    // The menu took the release of the key or button that opened it: finish that press here.
    if (keyboardDropDown_) {
        // The click() inside is swallowed by skipNextClick_, so only the key's state and the bevel
        // are put back.
        spaceUp();
    } else {
        // (0, 0) lies inside the button, so it comes up raised as if released over it.
        leftButtonUp(QPoint(0, 0));
        clickArmed_ = false;
    }
    // If no click used the flag up, leaving it set would lose the next real click.
    skipNextClick_ = false;
}

// --- mouse ------------------------------------------------------------------------------------

void TCuteButton::mouseEnter() {
    setBevelOuter((QApplication::mouseButtons() & Qt::LeftButton) ? Bevel::Lowered : Bevel::Raised);
}

void TCuteButton::mouseLeave() {
    setBevelOuter(focused_ && tabFocusUp_ ? Bevel::Raised : Bevel::None);
}

void TCuteButton::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    mouseEnter();
}

void TCuteButton::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    mouseLeave();
}

void TCuteButton::mousePressEvent(QMouseEvent* event) {
    if (sokuho::logicalFocus(this) != this) sokuho::giveFocus(this);
    if (event->button() != Qt::LeftButton) return;
    leftDown_ = true;
    clickArmed_ = true;
    setBevelOuter(Bevel::Lowered);
    if (dropDownMenu_) {
        keyboardDropDown_ = false;
        startDropDown();
    }
}

void TCuteButton::mouseDoubleClickEvent(QMouseEvent*) {
    // Qt delivers the second press of a double click first; its release makes no second click.
    clickArmed_ = false;
}

void TCuteButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        // The click runs before the button comes up, so it stays sunk while the handler runs.
        QPointer<TCuteButton> self(this);
        if (leftDown_ && clickArmed_ && rect().contains(pos)) {
            // Disarmed before the handler runs, so that a release handled in a nested event loop
            // cannot click a second time.
            clickArmed_ = false;
            click();
            if (!self) return;
        }
        leftButtonUp(pos);
    } else {
        // Releasing another button also cancels a menu still waiting for its delay.
        discardDropDownTimer();
    }
}

void TCuteButton::leftButtonUp(const QPoint& pos) {
    setBevelOuter(rect().contains(pos) || (tabFocusUp_ && focused_) ? Bevel::Raised : Bevel::None);
    discardDropDownTimer();
    leftDown_ = false;
    clickArmed_ = false;
}

// --- keyboard ---------------------------------------------------------------------------------

void TCuteButton::keyboardPress() {
    setBevelOuter(Bevel::Lowered);
    QPointer<TCuteButton> self(this);
    // Enter and the accelerator act at once and cannot be held for a delay, so they open the menu
    // only when there is none; with a delay set they click.
    if (dropDownMenu_ && dropDownDelay_ <= 0)
        showDropDownMenu();
    else
        click();
    if (self) setBevelOuter(restingFocusBevel());
}

// Without a menu, Space clicks on its release while Enter clicks on its press. Any other key
// pressed while Space is down calls that click off.
void TCuteButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
            spaceDown_ = true;
            setBevelOuter(Bevel::Lowered);
            if (dropDownMenu_) {
                keyboardDropDown_ = true;
                startDropDown();
            }
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            keyboardPress();
            return;
        default:
            if (spaceDown_) {
                spaceDown_ = false;
                setBevelOuter(restingFocusBevel());
            }
            QWidget::keyPressEvent(event);
    }
}

void TCuteButton::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeat can send releases while the key is still down; acting on them would click over
    // and over.
    if (event->isAutoRepeat()) return;
    discardDropDownTimer();
    if (event->key() == Qt::Key_Space)
        spaceUp();
    else
        QWidget::keyReleaseEvent(event);
}

void TCuteButton::spaceUp() {
    discardDropDownTimer();
    // After a menu has finished the press, or another key has called it off, the real release of
    // Space ends here.
    if (!spaceDown_) return;
    spaceDown_ = false;
    QPointer<TCuteButton> self(this);
    click();
    if (self) setBevelOuter(restingFocusBevel());
}

// --- focus, accelerator, state ----------------------------------------------------------------

void TCuteButton::logicalEnter() {
    focused_ = true;
    if (tabFocusUp_) setBevelOuter(Bevel::Raised);
    update();
    emit entered();
}

void TCuteButton::logicalExit() {
    focused_ = false;
    emit exited();
    setBevelOuter(Bevel::None);
    update();
}

// "Save && &Quit" gives Q: a doubled ampersand is a literal one and is passed over as a pair. An
// ampersand at the very end marks nothing, as the loop stops one short.
QChar TCuteButton::accelerator() const {
    for (qsizetype i = 0; i + 1 < caption_.size(); ++i) {
        if (caption_[i] != u'&') continue;
        if (caption_[i + 1] != u'&') return caption_[i + 1].toUpper();
        ++i;
    }
    return {};
}

void TCuteButton::updateShortcut() {
    // The old key has to be given up first, or the button would go on answering to a letter no
    // longer in its caption.
    if (shortcutId_) releaseShortcut(shortcutId_);
    shortcutId_ = 0;
    const QChar key = accelerator();
    // Qt's key codes for A to Z are those of the capital letters, which is why accelerator()
    // returns upper case.
    if (!key.isNull()) shortcutId_ = grabShortcut(QKeySequence(Qt::ALT | key.unicode()));
}

bool TCuteButton::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        auto* shortcut = static_cast<QShortcutEvent*>(event);
        if (shortcut->shortcutId() == shortcutId_ && isEnabled() &&
            (!parentWidget() || parentWidget()->isVisible())) {
            keyboardPress();
            return true;
        }
    }
    return QWidget::event(event);
}

void TCuteButton::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Whether the button is enabled decides the face colour and the way the caption is drawn, and
    // the font its shape.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange) update();
}
