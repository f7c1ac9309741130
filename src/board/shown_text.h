#pragma once
// Texts the board takes from an operator to show on the page (a racer's name, team or class, a
// race's title): one line each, and short enough for a row of the results.

#include <QString>
#include <QStringView>

namespace sokuho::board {

inline constexpr int kMostShownCharacters = 100;

// Characters as a reader counts them: a character outside the basic plane (a rare kanji, an
// emoji) is one, not the two UTF-16 units it takes.
qsizetype characterCount(QStringView text);

// The text on one line: each run of control characters (a line break inside a quoted field, a
// tab) becomes one space, and blanks at both ends go, the full-width blank among them. Blanks
// inside stay as they are ("山田　太郎").
QString oneLineText(QStringView text);

}  // namespace sokuho::board
