#pragma once
// The finish time field "m:ss.hh": every digit place optional, at most 7 characters.

#include "controls/edit_field.h"

class MaskEdit : public EditField {
    Q_OBJECT

public:
    explicit MaskEdit(QWidget* parent = nullptr);

    // The text with blank places kept as spaces: " :  .  " when nothing is typed.
    QString vclText() const;
};
