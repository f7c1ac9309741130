#pragma once
// The single-line edit field of the window: key-down before the edit handles the key, enter and
// exit by logical focus, and the whole text selected when the focus arrives by keyboard or
// program.

#include <QLineEdit>

#include "controls/focus.h"

class EditField : public QLineEdit, public sokuho::FocusClient {
    Q_OBJECT

public:
    explicit EditField(QWidget* parent = nullptr);

signals:
    // Emitted first thing on every key press; the key then goes on to the edit as usual.
    void keyDown(int key, Qt::KeyboardModifiers modifiers);
    void entered();
    void exited();
    void doubleClicked();

public:
    void logicalEnter() override;
    void logicalExit() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
