#pragma once
// The times of a finish report: which field holds the run's own time, and how a second run's
// total is made. Reading a report, folding it and ranking a run all ask here.
//
// A finish carries three time fields, as sent: `st1`, `st2` and `ttime`. A first run's own time
// is `ttime`, or `st1` when `ttime` is blank; a second run's is `st2`, or `ttime` when `st2` is
// blank.
//
// A second run's rows also show the bib's first-run time and the total of both runs, and are
// ranked by that total. The total is the first-run time plus the second-run time (`st2`) when
// both can be read. The uploader's own finish report, and the timing application's log, send a
// second-run `ttime` equal to the run time, not the total; adding the two gives the right total
// in both cases (a true total in `ttime` equals that sum anyway). Without a readable first-run
// time the total is `ttime` as sent.

#include <optional>
#include <string>

namespace sokuho::board {

struct FinishTimes {
    std::string st1, st2, ttime;  // as sent, blanks included

    bool operator==(const FinishTimes&) const = default;
};

// A run's own time as the page shows it.
struct RunTime {
    std::optional<long long> ms;  // nothing when its field cannot be read
    std::string text;             // "1:02.62", or the field as sent, trimmed, when unreadable
};

RunTime runTime(const FinishTimes& times, int run);

// The earlier run whose time a run's total adds: 1 for a second run; nothing for a first run,
// whose rows show its own time only.
std::optional<int> totalAddsRun(int run);

// A second run's total, from the bib's first-run time (nothing without a readable one) and its
// second-run report; nothing when it cannot be made.
std::optional<long long> secondRunTotal(std::optional<long long> firstRunMs,
                                        const FinishTimes& second);

}  // namespace sokuho::board
