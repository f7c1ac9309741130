#include "controls/cute_button.h"

#include <QMenu>
#include <QPainter>

const QColor TCuteButton::btnFace(240, 240, 240);
const QColor TCuteButton::btnHighlight(255, 255, 255);
const QColor TCuteButton::btnShadow(160, 160, 160);
const QColor TCuteButton::gray(128, 128, 128);

TCuteButtonTimer::TCuteButtonTimer(TCuteButton* button) : QTimer(button), button_(button) {
    setSingleShot(true);
}

TCuteButton::TCuteButton(QWidget* parent)
    : QWidget(parent),
      color_(btnFace),
      disabledColor_(gray),
      bevelHighlightColor_(btnHighlight),
      bevelShadowColor_(btnShadow) {
    sokuho::trackFocus();
    setFocusPolicy(Qt::StrongFocus);
    resize(75, 25);
}
TCuteButton::~TCuteButton() = default;

void TCuteButton::setColor(const QColor& c) {
    color_ = c;
    update();
}
void TCuteButton::setFontColor(const QColor& c) {
    fontColor_ = c;
    update();
}
void TCuteButton::setCaption(const QString& c) {
    caption_ = c;
    update();
}
void TCuteButton::setAlignment(Qt::Alignment a) {
    alignment_ = a & Qt::AlignHorizontal_Mask;
    update();
}
void TCuteButton::setLayout(Layout l) {
    layout_ = l;
    update();
}
void TCuteButton::setMarginX(int m) {
    marginX_ = qMax(-1, m);
    update();
}
void TCuteButton::setMarginY(int m) {
    marginY_ = qMax(-1, m);
    update();
}
void TCuteButton::setBevelWidth(int w) {
    bevelWidth_ = qMax(1, w);
    update();
}
void TCuteButton::setFlat(bool f) {
    flat_ = f;
    bevelInner_ = f ? Bevel::None : Bevel::Raised;
    update();
}
void TCuteButton::setShowFocusRect(bool s) {
    showFocusRect_ = s;
    update();
}
void TCuteButton::setUseDisabledColor(bool u) {
    useDisabledColor_ = u;
    update();
}
void TCuteButton::setDisabledColor(const QColor& c) {
    disabledColor_ = c;
    update();
}
void TCuteButton::setBevelHighlightColor(const QColor& c) {
    bevelHighlightColor_ = c;
    update();
}
void TCuteButton::setBevelShadowColor(const QColor& c) {
    bevelShadowColor_ = c;
    update();
}
void TCuteButton::setDropDownMenu(QMenu* m) {
    dropDownMenu_ = m;
    update();
}
void TCuteButton::click() {
    emit clicked();
}
QRect TCuteButton::captionRect() const {
    return rect();
}
void TCuteButton::logicalEnter() {
    emit entered();
}
void TCuteButton::logicalExit() {
    emit exited();
}
void TCuteButton::startDropDown() {}
void TCuteButton::showDropDownMenu() {}
void TCuteButton::mouseEnter() {}
void TCuteButton::mouseLeave() {}
void TCuteButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color_);
}
void TCuteButton::mousePressEvent(QMouseEvent*) {}
void TCuteButton::mouseReleaseEvent(QMouseEvent*) {}
void TCuteButton::mouseDoubleClickEvent(QMouseEvent*) {}
void TCuteButton::keyPressEvent(QKeyEvent*) {}
void TCuteButton::keyReleaseEvent(QKeyEvent*) {}
void TCuteButton::enterEvent(QEnterEvent*) {}
void TCuteButton::leaveEvent(QEvent*) {}
void TCuteButton::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
}
bool TCuteButton::event(QEvent* e) {
    return QWidget::event(e);
}
