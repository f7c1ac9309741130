/*
 * Picks the time field that applies to a run, reads it, and makes a second run's total, leaving
 * all parsing and formatting to race_time.
 */
#include "board/run_times.h"

#include "board/race_time.h"
#include "platform/cp932_text.h"

namespace sokuho::board {

namespace {

// The field that holds a run's own time: the first choice unless it is blank.
const std::string& ownField(const FinishTimes& times, int run) {
    const std::string& first = run == 2 ? times.st2 : times.ttime;
    const std::string& instead = run == 2 ? times.ttime : times.st1;
    // Only a blank field gives way to the other; one with unreadable text stays chosen and is
    // shown as sent.
    return text::trimmed(first).empty() ? instead : first;
}

}  // namespace

RunTime runTime(const FinishTimes& times, int run) {
    const std::string& field = ownField(times, run);
    RunTime time;
    time.ms = parseRaceTime(field);
    // A readable time is rewritten in the compact form, so "00:01:21.77" shows as "1:21.77".
    time.text = time.ms ? formatRaceTime(*time.ms) : text::trim(field);
    return time;
}

std::optional<int> totalAddsRun(int run) {
    return run == 2 ? std::optional<int>(1) : std::nullopt;
}

std::optional<long long> secondRunTotal(std::optional<long long> firstRunMs,
                                        const FinishTimes& second) {
    const auto secondRunMs = parseRaceTime(second.st2);
    if (firstRunMs && secondRunMs) return *firstRunMs + *secondRunMs;
    return parseRaceTime(second.ttime);
}

}  // namespace sokuho::board
