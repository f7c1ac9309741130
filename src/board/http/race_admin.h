#pragma once
// The operator's writes: a race's start list and its title. Each is read whole first (a bad
// file is refused with its line and the list before stays), then stored as one request through
// the board, so it is committed in one transaction and reaches every board and open page as a
// report does.

#include "board/board.h"
#include "board/http/http_request.h"

namespace sokuho::board {

class RaceAdmin {
public:
    explicit RaceAdmin(Board& board) : board_(board) {}

    // PUT /api/races/{race}/start-list: 200 {"racers": N, "first": [the first five as kept]},
    // or 400 "400 line 12: ...".
    Answer putStartList(const HttpRequest& request);
    // PUT /api/races/{race} with {"title": "..."}: 200 {"title": "..."}, or 400 why.
    Answer putTitle(const HttpRequest& request);

private:
    Answer store(StoredRequest request, const QByteArray& answer);

    Board& board_;
};

// Why a race code cannot be named by the operator (empty, too long, not on one line); empty
// when it can.
QString raceCodeFault(const QString& race);

}  // namespace sokuho::board
