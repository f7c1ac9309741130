/*
 * Turns the first and third marks of a ranked view into targets for the racers on course and the
 * next starter. The view must be ranked already, since the marks are picked by row order. Where
 * the total adds an earlier run, each racer's own time in that run is taken off both marks.
 */
#include "board/time_to_beat.h"

#include "board/run_times.h"

namespace sokuho::board {

namespace {

// The ranked totals (or times) of the first and the third finisher, by ranking order.
struct Marks {
    std::optional<long long> leadMs;
    std::optional<long long> thirdMs;
};

Marks marksOf(const RunView& view) {
    Marks marks;
    int readable = 0;
    for (const RankedRow& row : view.ranked) {
        if (!row.rankedByMs) continue;  // unreadable times come last
        ++readable;
        if (readable == 1) marks.leadMs = row.rankedByMs;
        if (readable == 3) marks.thirdMs = row.rankedByMs;
    }
    return marks;
}

// A lead of 95000 less an earlier 48000 leaves 47000 to beat; an earlier time of 95000 or more
// leaves nothing.
std::optional<long long> lessEarlier(std::optional<long long> total,
                                     std::optional<long long> earlier) {
    if (!total || !earlier || *total <= *earlier) return std::nullopt;
    return *total - *earlier;
}

}  // namespace

void addTimesToBeat(RunView& view, const RaceRecord& race) {
    const Marks marks = marksOf(view);
    const auto earlierRun = totalAddsRun(view.run);
    const RunRecord* earlier = earlierRun ? race.find(*earlierRun) : nullptr;
    const auto toBeat = [&](const QString& bib) {
        if (!earlierRun) return TimeToBeat{marks.leadMs, std::nullopt};
        // Stays empty unless the bib finished the earlier run, and then both targets are empty
        // too.
        std::optional<long long> earlierMs;
        if (const BibRecord* one = earlier ? earlier->find(bib) : nullptr;
            one && one->status == BibStatus::Finished)
            earlierMs = runTime(one->times, *earlierRun).ms;
        return TimeToBeat{lessEarlier(marks.leadMs, earlierMs),
                          lessEarlier(marks.thirdMs, earlierMs)};
    };
    for (OnCourseRow& row : view.onCourse) row.toBeat = toBeat(row.bib);
    if (!view.next.isEmpty()) view.nextToBeat = toBeat(view.next);
}

}  // namespace sokuho::board
