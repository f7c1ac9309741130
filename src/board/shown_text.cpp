/*
 * Counts and flattens operator text in one pass over its UTF-16 units.
 */
#include "board/shown_text.h"

namespace sokuho::board {

qsizetype characterCount(QStringView text) {
    qsizetype count = 0;
    for (const QChar c : text)
        if (!c.isLowSurrogate()) ++count;
    return count;
}

QString oneLineText(QStringView text) {
    QString out;
    out.reserve(text.size());
    bool inControl = false;
    for (const QChar c : text) {
        const bool control = c.category() == QChar::Other_Control;
        // Only the first control of a run adds a space, so CR LF gives one, not two.
        if (control && !inControl) out += QLatin1Char(' ');
        if (!control) out += c;
        inControl = control;
    }
    return out.trimmed();
}

}  // namespace sokuho::board
