#pragma once
// The logical focus: the control the operator is in, as the window's enter and exit handlers see
// it. Qt moves its keyboard focus to the menu bar, to an open menu and away from an inactive
// window while the operator is still "in" a field; none of those is a change of logical focus.
// Each top-level window has its own logical focus, so a message box taking the keyboard is no
// exit of the field behind it.

#include <QWidget>

namespace sokuho {

// Implemented by controls that have enter and exit steps (edits, the colour button). The tracker
// calls them exactly once per logical focus change, whatever moved the focus.
class FocusClient {
public:
    virtual ~FocusClient() = default;
    virtual void logicalEnter() = 0;
    virtual void logicalExit() = 0;
};

// Starts following Qt's focus events (idempotent; every control calls it when made). Needs the
// application object.
void trackFocus();

// The control the operator is in within the window of `within` (default: the active window,
// else the window that changed its logical focus last); null when no control holds it.
QWidget* logicalFocus(const QWidget* within = nullptr);

// Moves the logical focus to target as a program's focus request does: the exit of the control
// that holds it (unless it is the target), the target's enter, Qt's focus (OtherFocusReason) and,
// for a line edit, all its text selected. Works while the window is inactive (right after a modal
// box), where Qt only records the focus widget.
void giveFocus(QWidget* target);

// Runs the exit of the control holding the logical focus in the window of `within` and leaves no
// control holding it there.
void dropLogicalFocus(const QWidget* within);

// Puts Qt's keyboard focus back on the logical focus of the window of `within`, without enter or
// exit (after the menu bar handed it to some other widget).
void restoreQtFocus(const QWidget* within);

// While one exists, Qt's focus moves change no logical focus (a page switch moving the focus
// through hidden widgets).
class FocusFreeze {
public:
    FocusFreeze();
    ~FocusFreeze();
    FocusFreeze(const FocusFreeze&) = delete;
    FocusFreeze& operator=(const FocusFreeze&) = delete;
};

}  // namespace sokuho
