#pragma once
// The finish time field "m:ss.hh": every digit place optional, at most 7 characters, and "_"
// marking a place that holds no digit.

#include "controls/edit_field.h"

class MaskEdit : public EditField {
    Q_OBJECT

public:
    explicit MaskEdit(QWidget* parent = nullptr);

    // The text as the field shows it with each empty place a space: " :  .  " when nothing is
    // typed. The time texts of the reports are made from it.
    QString textWithSpaces() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
