#pragma once
// The multi-line text field (send log, raw log view, message text).

#include <QPlainTextEdit>

class MemoField : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit MemoField(QWidget* parent = nullptr);

    // The program's own writes. Like the edit control this field stands in for, they leave
    // nothing for the operator to undo: a log that grows all race long would otherwise keep
    // every line it was given a second time, in its undo history.
    void setProgramText(const QString& text);
    void appendProgramLine(const QString& line);  // as a paragraph of its own
    void appendProgramText(const QString& tail);  // at the very end, as it is

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
