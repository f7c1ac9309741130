#pragma once
// The start order of the second run, from the first run's results. The best `reverse` of run 1
// start first, in reverse order (the slowest of them first), and every racer tied at the last
// place of that group is in it; the rest follow in run-1 order. Within a tie the higher bib
// starts first in the reversed group and the lower bib first after it: the group is the run-1
// order (ties by bib, lower first) turned round. Only racers with a readable run-1 time start;
// run-1 DNS, DNF, DSQ and finishes whose time cannot be read are listed apart, by bib. Racers
// still on course in run 1 are in neither list until their run ends.

#include <QString>
#include <optional>
#include <vector>

#include "board/race_entries.h"
#include "board/standings.h"

namespace sokuho::board {

struct StartOrderRow {
    int order = 0;  // from 1
    QString bib;
    int run1Rank = 0;      // among the racers ordered (the category's, for a category's order);
                           // 0 in run 1's own order
    QString run1;          // the run-1 time
    bool started = false;  // heard of in the run ordered (a start, finish, DNS, DNF, DSQ)
    const Racer* racer = nullptr;
};

struct NotStartingRow {
    QString bib;
    QString status;  // "DNS", "DNF", "DSQ", or "FIN" for a time that cannot be read
    QString run1;    // such a time as sent; empty for the others
    const Racer* racer = nullptr;
};

struct StartOrder {
    int reverse = 0;
    std::vector<StartOrderRow> order;
    std::vector<NotStartingRow> notStarting;
    // The next to start: run 2's announced next starter when it is in the order, else the first
    // of the order not yet started; empty when there is none.
    QString next;
};

// Numbers `rows` from 1 as they stand, marks those heard of in `run` (none when it has not begun)
// as started, and gives the next to start, as StartOrder::next says.
void numberStarts(StartOrder& order, std::vector<StartOrderRow> rows, const RunRecord* run);

// The order for the whole field, or among the racers of one category of the start list. The
// entries must outlive the order.
StartOrder runTwoStartOrder(const RaceRecord& race, int reverse, const RaceEntries* entries,
                            const std::optional<QString>& category = std::nullopt);

}  // namespace sokuho::board
