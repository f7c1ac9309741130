/*
 * Joins a ranked run with the start list by bib, then optionally narrows it to one category.
 * nameRun sets the racer pointers that keepCategory tests, so it has to run first.
 */
#include "board/named_run.h"

#include <QHash>
#include <algorithm>

#include "board/race_time.h"

namespace sokuho::board {

void nameRun(RunView& view, const RaceEntries& entries) {
    view.nextRacer = view.next.isEmpty() ? nullptr : entries.racer(view.next);
    for (OnCourseRow& row : view.onCourse) row.racer = entries.racer(row.bib);
    for (OutRow& row : view.out) row.racer = entries.racer(row.bib);
    // The rows are in ranking order, so each category's finishers arrive fastest first.
    QHash<QString, Ranking> byCategory;
    for (RankedRow& row : view.ranked) {
        row.racer = entries.racer(row.bib);
        // Rows without an entry, a category or a ranking time take no place, so they do not shift
        // the ranks of others.
        if (!row.racer || row.racer->category.isEmpty() || !row.rankedByMs) continue;
        const Ranking::Place place = byCategory[row.racer->category].add(*row.rankedByMs);
        row.categoryRank = place.rank;
        row.categoryBehind = QString::fromStdString(formatBehind(place.behindMs));
    }
}

// Removes rows without recomputing ranks, and leaves the next starter alone.
void keepCategory(RunView& view, const QString& category) {
    const auto other = [&](const auto& row) {
        return !row.racer || row.racer->category != category;
    };
    std::erase_if(view.onCourse, other);
    std::erase_if(view.ranked, other);
    std::erase_if(view.out, other);
}

}  // namespace sokuho::board
