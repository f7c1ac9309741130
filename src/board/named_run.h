#pragma once
// A run's ranking with the start list beside it: who wears each bib, and the ranks within each
// category. Rows whose bib has no entry stay as they are.

#include <QString>

#include "board/race_entries.h"
#include "board/run_ranking.h"

namespace sokuho::board {

// Points each row (and the next starter) at its entry and ranks the finishers of each category
// among themselves, ties and gaps as in the whole ranking. The entries must outlive the view.
void nameRun(RunView& view, const RaceEntries& entries);

// Keeps only the rows of racers in `category`.
void keepCategory(RunView& view, const QString& category);

}  // namespace sokuho::board
