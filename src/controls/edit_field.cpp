#include "controls/edit_field.h"

#include <QFocusEvent>
#include <QKeyEvent>

EditField::EditField(QWidget* parent) : QLineEdit(parent) {
    sokuho::trackFocus();
}

void EditField::logicalEnter() {
    emit entered();
}
void EditField::logicalExit() {
    emit exited();
}

void EditField::keyPressEvent(QKeyEvent* event) {
    emit keyDown(event->key(), event->modifiers());
    QLineEdit::keyPressEvent(event);
}

void EditField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // The operator types over the old text when arriving by keyboard; a click places the cursor,
    // and the menu bar, a menu or the window coming back leave the selection as it was.
    switch (event->reason()) {
        case Qt::MouseFocusReason:
        case Qt::MenuBarFocusReason:
        case Qt::PopupFocusReason:
        case Qt::ActiveWindowFocusReason:
            break;
        default:
            selectAll();
    }
}

void EditField::mouseDoubleClickEvent(QMouseEvent* event) {
    QLineEdit::mouseDoubleClickEvent(event);
    emit doubleClicked();
}
