/*
 * Cleans the title to one line before judging it, so emptiness and length are measured on the text
 * that would be kept, not on what was typed.
 */
#include "board/race_title.h"

namespace sokuho::board {

std::variant<QString, TitleError> readRaceTitle(QStringView text) {
    QString title = oneLineText(text);
    if (title.isEmpty()) return TitleError{QStringLiteral("the title is empty")};
    if (characterCount(title) > kMostShownCharacters)
        return TitleError{
            QStringLiteral("the title is over %1 characters").arg(kMostShownCharacters)};
    return title;
}

}  // namespace sokuho::board
