#pragma once
// The start list an operator gives the board, so that the page can show who wears a bib: a CSV
// file as a timing application or a spreadsheet exports it. Only what the page shows is kept; a
// start list is personal data, so the other columns (birth dates, licence numbers, ...) are
// dropped while reading.

#include <QString>
#include <string_view>
#include <variant>
#include <vector>

namespace sokuho::board {

// The one limit on a start list's size, in bytes of what the store keeps of it (the kept
// columns in UTF-8, see keptStartList): a list is taken only when it fits, on every path, so that
// what was taken is always what the board reads back and shows. A spreadsheet's export of a large
// field (names, kana, team and class take 60 to 120 bytes a row as kept) stays well inside it.
inline constexpr std::size_t kMostStartListBytes = 1024 * 1024;
// How much of a file readStartList reads at most: more than the limit, as a file may carry
// columns the board drops (birth dates, licence numbers); it only bounds the memory a read takes.
inline constexpr std::size_t kMostStartListFileBytes = 4 * kMostStartListBytes;
inline constexpr int kMostStartListRacers = 5000;

struct Racer {
    QString bib;  // the bib number's key (see bibNumberKey): "7" for a list's "007" or "7"
    QString name;
    QString kana;      // empty when the list has no such column or the row leaves it empty
    QString team;      // likewise
    QString category;  // likewise
    QString note;      // likewise: the announcer's note on the racer, shown on /speaker only
};

// A note may say more than a name: a line or two for the announcer.
inline constexpr int kMostNoteCharacters = 200;

struct StartListError {
    int line = 0;    // the line of the file (from 1) the fault is on; 0 for the file as a whole
    QString reason;  // one line

    // "line 12: bib 7 is also on line 4", or the reason alone for the file as a whole.
    QString message() const;
};

// Reads a start list: a header row naming the columns, then a racer a row.
// - Bytes: UTF-8 (with or without its byte order mark) when they are valid UTF-8, else CP932; a
//   byte that is neither is a fault on its line, never a wrong character.
// - CSV: fields apart by commas, lines ended by CR LF, LF or CR; a field in double quotes may hold
//   commas, line breaks and doubled quotes. Empty rows (also ",,,,") are passed over.
// - Columns by header name, in any order, Japanese or English (case and full width not minded):
//   ゼッケン/bib and 氏名/name are needed, フリガナ/kana, 所属/team, クラス/category and メモ/note
//   are taken when there; any other column is ignored.
// - Each field is kept on one line without blanks around it (see oneLineText).
// Faults: the file over kMostStartListFileBytes, no header, a needed column missing or a column
// named twice, a bib that is empty, no number, or on two rows, an empty name, a kept field over
// kMostShownCharacters characters (a note over kMostNoteCharacters), more than kMostStartListRacers
// racers, a quote not closed, text after a closing quote. The first fault found is the answer;
// nothing is half read.
std::variant<std::vector<Racer>, StartListError> readStartList(std::string_view bytes);

}  // namespace sokuho::board
