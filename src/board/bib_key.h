#pragma once
// How a bib is matched across sources: the uploader and the timing application send bib numbers
// zero-padded ("zek=007"), a start list written by hand or by a spreadsheet says "7". Both name
// the same racer, so a bib number is matched by its value, not by its text.

#include <QString>
#include <QStringView>
#include <optional>

namespace sokuho::board {

// The key of a bib number: its digits without leading zeros ("007" -> "7", "000" -> "0"), blanks
// around it ignored, full-width digits read as digits. Nothing when the text is no bib number
// (empty, a sign, a letter, a blank inside), so such a bib never matches another by accident.
std::optional<QString> bibNumberKey(QStringView bib);

}  // namespace sokuho::board
