/*
 * Gives the focus functions and the control classes minimal bodies. Focus tracking and error
 * display do nothing, edit fields hand key, focus and mouse events straight to their Qt base
 * classes, and the radio group keeps its items without building buttons. Several members, such as
 * the MemoField and PageControl constructors, are also defined in the controls' own source files,
 * so a program can link only one of the two sets.
 */
#include "controls/edit_field.h"
#include "controls/error_display.h"
#include "controls/focus.h"
#include "controls/int_edit.h"
#include "controls/mask_edit.h"
#include "controls/memo_field.h"
#include "controls/page_control.h"
#include "controls/radio_group.h"

namespace sokuho {
void trackFocus() {}
QWidget* logicalFocus() {
    return nullptr;
}
void giveFocus(QWidget* t) {
    if (t) t->setFocus(Qt::OtherFocusReason);
}
void dropLogicalFocus() {}
void restoreQtFocus() {}
void setErrorDisplay(ErrorDisplay) {}
void showError(const QString&) {}
}  // namespace sokuho

EditField::EditField(QWidget* parent) : QLineEdit(parent) {}
void EditField::logicalEnter() {
    emit entered();
}
void EditField::logicalExit() {
    emit exited();
}
void EditField::keyPressEvent(QKeyEvent* e) {
    QLineEdit::keyPressEvent(e);
}
void EditField::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
}
void EditField::mouseDoubleClickEvent(QMouseEvent* e) {
    QLineEdit::mouseDoubleClickEvent(e);
}

TintEdit::TintEdit(QWidget* parent) : EditField(parent) {
    setText("0");
    setAlignment(Qt::AlignRight);
}
// toInt() gives 0 for empty or non-numeric text, so the caller can't tell such text from a typed
// 0.
int TintEdit::value() const {
    return text().toInt();
}
void TintEdit::setValue(int v) {
    setText(QString::number(v));
}
void TintEdit::logicalExit() {
    EditField::logicalExit();
}
void TintEdit::keyPressEvent(QKeyEvent* e) {
    EditField::keyPressEvent(e);
}
int TintEdit::valueOrZero() const {
    return text().toInt();
}

MaskEdit::MaskEdit(QWidget* parent) : EditField(parent) {
    // The character after the semicolon marks an empty place, here a space, so displayText() of an
    // untouched field reads " :  .  ".
    setInputMask("0:00.00; ");
}
QString MaskEdit::vclText() const {
    return displayText();
}

MemoField::MemoField(QWidget* parent) : QPlainTextEdit(parent) {}
void MemoField::mouseDoubleClickEvent(QMouseEvent* e) {
    QPlainTextEdit::mouseDoubleClickEvent(e);
}

RadioGroup::RadioGroup(QWidget* parent) : QWidget(parent) {}
void RadioGroup::setItems(const QStringList& items) {
    items_ = items;
}
void RadioGroup::setColumns(int c) {
    columns_ = c;
}
// No button exists to be checked, so the answer is "none selected" whatever items were set.
int RadioGroup::itemIndex() const {
    return -1;
}
void RadioGroup::setItemIndex(int) {}
// QStringList::value() gives an empty string for an index outside the list.
QString RadioGroup::itemText(int i) const {
    return items_.value(i);
}
QRadioButton* RadioGroup::button(int) const {
    return nullptr;
}
void RadioGroup::rebuild() {}

PageControl::PageControl(QWidget* parent) : QStackedWidget(parent) {}
void PageControl::setActivePage(int i) {
    setCurrentIndex(i);
    emit pageShown(i);
}
QWidget* PageControl::firstTabStop(int) const {
    return nullptr;
}
