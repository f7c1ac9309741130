#pragma once
// A start list file (UTF-8 CSV, every column the board keeps) whose list, as the board keeps it
// (each field quoted, CR LF, see keptStartList), takes exactly a given number of bytes: for the
// tests of the limit on what is kept. Rows of 100-character fields, the last ones shorter.

#include <QByteArray>

namespace sokuho::test {

inline QByteArray startListKeptAs(qsizetype keptBytes) {
    constexpr qsizetype kField = 100;  // the most characters a kept field may hold
    // As kept: the header, and per row its bib, its fields, an empty note, twelve quotes, five
    // commas, CR LF.
    const auto fixed = [](int bib) { return QByteArray::number(bib).size() + 19; };
    QByteArray file = "bib,name,kana,team,category\n";
    qsizetype left = keptBytes - qsizetype(sizeof "bib,name,kana,team,category,note\r\n" - 1);
    for (int bib = 1; left > 0; ++bib) {
        const qsizetype most = fixed(bib) + 4 * kField;
        const qsizetype leastNext = fixed(bib + 1) + 1;  // a name of one character
        qsizetype row = most;
        if (left <= most)
            row = left;
        else if (left - most < leastNext)
            row = left - leastNext;
        qsizetype chars = row - fixed(bib);
        file += QByteArray::number(bib);
        for (int field = 0; field < 4; ++field) {
            const qsizetype here = std::min(chars, kField);
            file += ',' + QByteArray(here, "nktc"[field]);
            chars -= here;
        }
        file += '\n';
        left -= row;
    }
    return file;
}

}  // namespace sokuho::test
