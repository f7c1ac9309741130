/*
 * Builds the event list of a race from a seeded dice. For each run the outcomes are drawn first,
 * then the racers are walked in start order and their events appended to one shared list; an
 * alpine race takes its second start order from the results of the first run. Racers overlap on
 * the course, so the list is out of time order until the final sort by clock. One dice serves the
 * whole plan, so moving, adding or removing a draw changes what comes after it for the same seed.
 */
#include "sim/race_plan.h"

#include <algorithm>
#include <stdexcept>

#include "sim/dice.h"

namespace sokuho::sim {

namespace {

enum class Outcome { Finished, DidNotStart, DidNotFinish, Disqualified };

struct Pace {
    int startInterval;  // seconds between two starts
    int fastest;        // run time range, centiseconds
    int slowest;
};

Pace paceOf(Category category) {
    // The digit separator sets hundredths apart: 55'00 is 5500, or 55 s, and 60'00 is one minute,
    // so 18 * 60'00 makes 18 minutes.
    if (category == Category::Alpine) return {45, 55'00, 95'00};
    return {30, 18 * 60'00, 32 * 60'00};
}

// The time is also filled in for a racer who dropped out or was disqualified, and is 0 for one who
// did not start, so filter by outcome before ranking by time.
struct RunResult {
    int bib;
    Outcome outcome;
    int centiseconds;
};

// Adds one run's events starting at `firstStart`; returns the results in start order.
std::vector<RunResult> planRun(int run, const std::vector<int>& startOrder,
                               const std::vector<Outcome>& outcomes, int firstStart, Pace pace,
                               Dice& dice, std::vector<RaceEvent>& events) {
    std::vector<RunResult> results;
    // Held back with clock 0 until the loop has found the run's last moment, which their real
    // clock depends on.
    std::vector<RaceEvent> juryDecisions;
    int lastMoment = firstStart;
    for (std::size_t i = 0; i < startOrder.size(); ++i) {
        const int bib = startOrder[i];
        const Outcome outcome = outcomes[i];
        // In an alpine run from 36000 the third racer (i = 2) starts at 36090 and is called at
        // 36050, 5 s after the start before at 36045. A racer who does not start still uses up an
        // interval.
        const int start = firstStart + static_cast<int>(i) * pace.startInterval;
        // Called to the start gate a little after the one before left it.
        events.push_back({start - pace.startInterval + 5, run, bib, ReportKind::NextStart, 0});
        if (outcome == Outcome::DidNotStart) {
            events.push_back({start, run, bib, ReportKind::DidNotStart, 0});
            results.push_back({bib, outcome, 0});
            continue;
        }
        events.push_back({start, run, bib, ReportKind::OnCourse, 0});
        const int centiseconds = dice.between(pace.fastest, pace.slowest);
        // Event clocks are whole seconds, so the fraction is dropped: 5599 puts the finish 55 s
        // after the start, while the event keeps the exact time.
        const int end = start + centiseconds / 100;
        lastMoment = std::max(lastMoment, end);
        if (outcome == Outcome::DidNotFinish) {
            // Half the drawn time, in seconds: a draw of 8000 ends the run 40 s after the start.
            events.push_back({start + centiseconds / 200, run, bib, ReportKind::DidNotFinish, 0});
        } else {
            events.push_back({end, run, bib, ReportKind::FinishTime, centiseconds});
            if (outcome == Outcome::Disqualified)
                juryDecisions.push_back({0, run, bib, ReportKind::Disqualified, 0});
        }
        results.push_back({bib, outcome, centiseconds});
    }
    for (RaceEvent& decision : juryDecisions) {
        decision.clock = lastMoment + 60;
        events.push_back(decision);
    }
    return results;
}

std::vector<Outcome> drawOutcomes(std::size_t racers, bool atLeastOneEach, Dice& dice) {
    std::vector<Outcome> outcomes(racers, Outcome::Finished);
    for (Outcome& o : outcomes) {
        const int roll = dice.between(0, 99);
        if (roll < 4)
            o = Outcome::DidNotStart;
        else if (roll < 10)
            o = Outcome::DidNotFinish;
        else if (roll < 13)
            o = Outcome::Disqualified;
    }
    // Below four racers there are fewer than three places after the first starter, and the search
    // for a free c could go round for ever.
    if (atLeastOneEach && racers >= 4) {
        // Three different racers, none of them the first starter, so the page shows every kind.
        const int n = static_cast<int>(racers);
        const int a = dice.between(1, n - 1);
        // A clash moves on by one and wraps from n - 1 to 1, never reaching index 0: with n = 4
        // and a = b = 3, b becomes 3 % 3 + 1 = 1.
        int b = dice.between(1, n - 1);
        while (b == a) b = b % (n - 1) + 1;
        int c = dice.between(1, n - 1);
        while (c == a || c == b) c = c % (n - 1) + 1;
        outcomes[static_cast<std::size_t>(a)] = Outcome::DidNotStart;
        outcomes[static_cast<std::size_t>(b)] = Outcome::DidNotFinish;
        outcomes[static_cast<std::size_t>(c)] = Outcome::Disqualified;
    }
    return outcomes;
}

}  // namespace

std::vector<RaceEvent> planRace(const RaceOptions& options) {
    if (options.racers < 1 || options.racers > kMostRacers)
        throw std::invalid_argument("racers must be from 1 to 300");
    Dice dice(options.seed);
    const Pace pace = paceOf(options.category);
    std::vector<RaceEvent> events;

    std::vector<int> order;
    for (int bib = 1; bib <= options.racers; ++bib) order.push_back(bib);
    const int firstStart = 10 * 3600;
    // The outcomes are an argument, so all of them are drawn before planRun draws its first run
    // time.
    const std::vector<RunResult> run1 =
        planRun(1, order, drawOutcomes(order.size(), true, dice), firstStart, pace, dice, events);

    if (options.category == Category::Alpine) {
        std::vector<RunResult> finishers;
        for (const RunResult& r : run1)
            if (r.outcome == Outcome::Finished) finishers.push_back(r);
        std::stable_sort(
            finishers.begin(), finishers.end(),
            [](const RunResult& a, const RunResult& b) { return a.centiseconds < b.centiseconds; });
        // With 40 finishers the 30th fastest starts first, the fastest 30th, and places 31 to 40
        // follow in order; with 12 the whole list is reversed.
        const std::size_t flipped = std::min<std::size_t>(30, finishers.size());
        std::reverse(finishers.begin(), finishers.begin() + static_cast<long>(flipped));
        std::vector<int> order2;
        for (const RunResult& r : finishers) order2.push_back(r.bib);
        int lastOfRun1 = 0;
        for (const RaceEvent& e : events) lastOfRun1 = std::max(lastOfRun1, e.clock);
        // Run 2 starts at 13:00 or half an hour after run 1's last event, whichever is later. With
        // 300 racers the last start of run 1 is at 36000 + 299 * 45 = 49455, already past 13:00
        // (46800), so the second case applies.
        const int secondStart = std::max(13 * 3600, lastOfRun1 + 30 * 60);
        planRun(2, order2, drawOutcomes(order2.size(), false, dice), secondStart, pace, dice,
                events);
    }

    // The log is written as things happen: by the moment, in planning order within a moment.
    std::stable_sort(events.begin(), events.end(),
                     [](const RaceEvent& a, const RaceEvent& b) { return a.clock < b.clock; });
    return events;
}

}  // namespace sokuho::sim
