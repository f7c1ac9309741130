#pragma once
// The whole-number field: digits only from the keyboard, right-aligned, and its text rewritten
// from its value whenever the operator leaves it ("007" reads "7" afterwards).

#include "controls/edit_field.h"

class TintEdit : public EditField {
    Q_OBJECT
    Q_PROPERTY(QString format READ format WRITE setFormat)
    Q_PROPERTY(int value READ valueOrZero WRITE setValue STORED false)

public:
    explicit TintEdit(QWidget* parent = nullptr);

    // The text as a 32-bit integer (leading blanks and a sign allowed); throws sokuho::Error
    // naming the text when it does not convert.
    int value() const;
    void setValue(int value);

    // printf-style, one int argument, applied whenever the value is written; empty for plain.
    QString format() const { return format_; }
    void setFormat(const QString& format) { format_ = format; }

    void logicalExit() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int valueOrZero() const;
    QString format_;
};
