/*
 * Reduces a bib to one canonical digit string in a single pass, so that padded, full-width and
 * plain spellings of a number compare equal.
 */
#include "board/bib_key.h"

namespace sokuho::board {

std::optional<QString> bibNumberKey(QStringView bib) {
    const QStringView text = bib.trimmed();
    if (text.isEmpty()) return std::nullopt;
    QString key;
    key.reserve(text.size());
    for (const QChar c : text) {
        char16_t digit = c.unicode();
        // A spreadsheet typed in Japanese may hold full-width digits (U+FF10..U+FF19).
        if (digit >= u'\uFF10' && digit <= u'\uFF19')
            digit = static_cast<char16_t>(u'0' + (digit - u'\uFF10'));
        if (digit < u'0' || digit > u'9') return std::nullopt;
        // Zeros are dropped only ahead of the first kept digit: "0070" gives "70".
        if (key.isEmpty() && digit == u'0') continue;
        key += QChar(digit);
    }
    if (key.isEmpty()) key = QStringLiteral("0");
    return key;
}

}  // namespace sokuho::board
