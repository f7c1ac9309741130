#include "controls/memo_field.h"

#include "controls/focus.h"

MemoField::MemoField(QWidget* parent) : QPlainTextEdit(parent) {
    sokuho::trackFocus();
}

void MemoField::mouseDoubleClickEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseDoubleClickEvent(event);
    emit doubleClicked();
}
