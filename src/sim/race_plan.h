#pragma once
// A simulated race as the timing desk lives it: who is called to the start, who starts, who
// finishes in what time, who does not start, does not finish or is disqualified, each at a
// moment of the race day. The same options and seed always give the same race.

#include <cstdint>
#include <vector>

#include "reports/report_urls.h"

namespace sokuho::sim {

enum class Category { Alpine, CrossCountry };

// Enough for any field; two alpine runs of it still end within the day.
inline constexpr int kMostRacers = 300;

struct RaceOptions {
    Category category = Category::Alpine;
    int racers = 20;
    std::uint32_t seed = 1;
};

// One line of the web log to come. `clock` is the time of day in seconds since midnight;
// `centiseconds` the run time of a finish.
struct RaceEvent {
    int clock = 0;
    int run = 1;
    int bib = 0;
    ReportKind kind = ReportKind::NextStart;
    int centiseconds = 0;
};

// The whole race in the order the timing application writes it: alpine runs 1 and 2 (the
// second in reverse order of the first run's best 30, then the rest; only finishers of run 1
// start it), cross-country one run with starts every 30 s, so many racers are on course at once.
// With four racers or more run 1 holds at least one DNS, one DNF and one DSQ. A disqualification
// follows the racer's finish at the end of the run, as the jury decides after the run.
std::vector<RaceEvent> planRace(const RaceOptions& options);

}  // namespace sokuho::sim
