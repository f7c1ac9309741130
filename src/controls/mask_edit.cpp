#include "controls/mask_edit.h"

MaskEdit::MaskEdit(QWidget* parent) : EditField(parent) {
    // Qt's "0" is an optional digit; a blank place shows as a space.
    setInputMask(QStringLiteral("0:00.00; "));
}

QString MaskEdit::vclText() const {
    return displayText();
}
