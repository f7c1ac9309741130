#pragma once
// The start order of the first run: the start list in the order the operator gave it (a timing
// application exports its list in start order), each racer marked once heard of in run 1.

#include <optional>

#include "board/race_entries.h"
#include "board/run2_start_order.h"
#include "board/standings.h"

namespace sokuho::board {

// The order of the whole list, or of one category's racers; empty without a list (`entries`
// null). `race` is null before any report of the race. Bibs read as the uploader writes them: as
// reported when the race has heard of the bib, else zero-padded to the width of the race's reported
// bibs ("007" for the list's "7" when the timing application sends "001"). The entries must outlive
// the order.
StartOrder runOneStartOrder(const RaceRecord* race, const RaceEntries* entries,
                            const std::optional<QString>& category = std::nullopt);

}  // namespace sokuho::board
