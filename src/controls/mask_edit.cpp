#include "controls/mask_edit.h"

#include <QKeyEvent>

namespace {

constexpr QChar kEmptyPlace = u'_';

}  // namespace

MaskEdit::MaskEdit(QWidget* parent) : EditField(parent) {
    // Qt's "0" is an optional digit; an empty place shows the mark, so the five places can be
    // seen in an empty field.
    setInputMask(QStringLiteral("0:00.00;") + kEmptyPlace);
}

QString MaskEdit::textWithSpaces() const {
    QString shown = displayText();
    shown.replace(kEmptyPlace, u' ');
    return shown;
}

void MaskEdit::keyPressEvent(QKeyEvent* event) {
    // The operator skips a place with a space, as in a field whose empty places are blanks; the
    // mark only shows an empty place and is never typed.
    QString typed = event->text();
    if (!typed.contains(u' ') && !typed.contains(kEmptyPlace))
        return EditField::keyPressEvent(event);
    typed.remove(kEmptyPlace).replace(u' ', kEmptyPlace);
    QKeyEvent translated(event->type(), event->key(), event->modifiers(), typed,
                         event->isAutoRepeat(), event->count());
    EditField::keyPressEvent(&translated);
    event->setAccepted(translated.isAccepted());
}
