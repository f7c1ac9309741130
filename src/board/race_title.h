#pragma once
// A race's title, shown instead of the label made from its race code
// ("第45回 市民スキー大会 大回転").

#include <QString>
#include <variant>

#include "board/shown_text.h"

namespace sokuho::board {

struct TitleError {
    QString reason;
};

// The title as the board keeps it (on one line, without blanks around it), or why it cannot be
// one: nothing left, or more than kMostShownCharacters characters.
std::variant<QString, TitleError> readRaceTitle(QStringView text);

}  // namespace sokuho::board
