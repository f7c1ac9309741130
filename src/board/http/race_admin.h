#pragma once
// The operator's writes: a race's start list, its title and settings, and the phase of a run's
// results. Each is read whole first (a bad file is refused with its line and the list before
// stays), then stored through the board in one transaction, so it reaches every board and open
// page as a report does. What is refused changes nothing.

#include "board/board.h"
#include "board/http/http_request.h"

namespace sokuho::board {

class RaceAdmin {
public:
    explicit RaceAdmin(Board& board) : board_(board) {}

    // PUT /api/races/{race}/start-list: 200 {"racers": N, "first": [the first five as kept]},
    // or 400 "400 line 12: ...".
    Answer putStartList(const HttpRequest& request);
    // PUT /api/races/{race} with any of {"title": "...", "reverse": 15, "protestMinutes": 10}:
    // 200 with those fields as kept, or 400 why (and none of them is taken).
    Answer putRace(const HttpRequest& request);
    // PUT /api/races/{race}/runs/{run}/phase with {"phase": "unofficial"}: 200 with the run's
    // phase after it; 404 for a race or run not heard of, 400 for an unknown phase, 409 for a
    // change the run's phase does not allow.
    Answer putPhase(const HttpRequest& request);

private:
    Answer store(std::vector<StoredRequest> requests, const QByteArray& answer);

    Board& board_;
};

// Why a race code cannot be named by the operator (empty, too long, not on one line); empty
// when it can.
QString raceCodeFault(const QString& race);

}  // namespace sokuho::board
