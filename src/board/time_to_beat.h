#pragma once
// The times a racer on course, or the next starter, must beat. In a first run: the leader's
// time. In a second run, ranked by the total of both: the second-run time that would lead (the
// leader's total less the racer's first-run time) and the one that would reach third (the third
// finisher's total less it). Equal to such a time ties that place. Nothing where the run has no
// such finisher yet, the racer has no readable first-run time, or the time would be none at all.

#include "board/run_ranking.h"
#include "board/standings.h"

namespace sokuho::board {

// Fills the times to beat of a ranked view's racers on course and of its next starter.
void addTimesToBeat(RunView& view, const RaceRecord& race);

}  // namespace sokuho::board
