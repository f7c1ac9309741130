/*
 * Filters typed characters down to digits and converts between the field's text and an int.
 * Leaving the field parses the text and writes it back through the format, while a conversion
 * error is queued for display.
 */
#include "controls/int_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include "controls/error_display.h"
#include "controls/int_format.h"
#include "platform/error.h"

TintEdit::TintEdit(QWidget* parent) : EditField(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setInputMethodHints(Qt::ImhDigitsOnly);
    setText(QStringLiteral("0"));
}

int TintEdit::value() const {
    return sokuho::parseInteger(text());
}

void TintEdit::setValue(int value) {
    // The plain number goes in first, so if formatInteger throws on a bad format the field still
    // holds text that value() can read.
    setText(QString::number(value));
    if (!format_.isEmpty()) setText(sokuho::formatInteger(format_, value));
}

int TintEdit::valueOrZero() const {
    try {
        return value();
    } catch (const sokuho::Error&) {
        return 0;
    }
}

void TintEdit::keyPressEvent(QKeyEvent* event) {
    // Only digits may be typed; editing keys, shortcuts (paste) and control characters pass.
    const QString typed = event->text();
    const bool printable =
        !typed.isEmpty() && !(event->modifiers() & Qt::ControlModifier) &&
        std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint(); });
    const bool digits =
        std::all_of(typed.begin(), typed.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // The base handler is skipped for a refused character, so keyDown is emitted here. A typed
    // minus is refused too, though parsing accepts one from pasted text.
    if (printable && !digits) {
        emit keyDown(event->key(), event->modifiers());
        event->accept();
        return;
    }
    EditField::keyPressEvent(event);
}

void TintEdit::logicalExit() {
    EditField::logicalExit();
    try {
        setValue(value());
    } catch (const sokuho::Error& error) {
        // Reported once the focus change is complete, never from inside it; the text stays.
        QTimer::singleShot(0, qApp, [text = error.text()] { sokuho::showError(text); });
    }
}
