/*
 * Gives the multi-line field its program writes and a double-click signal. The three write methods
 * share one helper that runs the write with the document's undo recording off.
 */
#include "controls/memo_field.h"

#include <QScopeGuard>
#include <QTextCursor>
#include <QTextDocument>

#include "controls/focus.h"

MemoField::MemoField(QWidget* parent) : QPlainTextEdit(parent) {
    sokuho::trackFocus();
}

namespace {

template <class Write>
void withoutUndo(QPlainTextEdit& field, Write write) {
    QTextDocument* document = field.document();
    const bool undoable = document->isUndoRedoEnabled();
    // Turning undo off also empties the document's history in Qt, so edits the operator made
    // before the write can't be undone either.
    document->setUndoRedoEnabled(false);
    // Runs when the scope ends, after a throwing write too.
    const auto restore = qScopeGuard([&] { document->setUndoRedoEnabled(undoable); });
    write();
}

}  // namespace

void MemoField::setProgramText(const QString& text) {
    withoutUndo(*this, [&] { setPlainText(text); });
}

void MemoField::appendProgramLine(const QString& line) {
    withoutUndo(*this, [&] { appendPlainText(line); });
}

void MemoField::appendProgramText(const QString& tail) {
    // A cursor of our own leaves the operator's selection and scroll position where they are.
    withoutUndo(*this, [&] {
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        end.insertText(tail);
    });
}

void MemoField::mouseDoubleClickEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseDoubleClickEvent(event);
    emit doubleClicked();
}
