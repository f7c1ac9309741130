/*
 * Turns the first run's ranking into the second run's start order. The first run is ranked, named
 * and cut to the category if one is asked for; its rows are then split into racers with a usable
 * time and those listed apart. The leading group is widened for ties and turned round, and
 * numberStarts finally gives places, started marks and the next starter. That last step is shared
 * with the first run's order and needs the rows in their final sequence.
 */
#include "board/run2_start_order.h"

#include <QSet>
#include <algorithm>

#include "board/bib_key.h"
#include "board/named_run.h"
#include "board/run_ranking.h"

namespace sokuho::board {

namespace {

// Both sides of a comparison must go through this, so that a number bib matches despite a
// different spelling; a bib without a number key stands for itself.
QString bibMatch(const QString& bib) {
    return bibNumberKey(bib).value_or(bib);
}

}  // namespace

void numberStarts(StartOrder& order, std::vector<StartOrderRow> rows, const RunRecord* run) {
    QSet<QString> heard;
    if (run)
        for (const BibRecord& rec : run->bibs) heard.insert(bibMatch(rec.bib));
    int place = 0;
    for (StartOrderRow& row : rows) {
        row.order = ++place;
        row.started = heard.contains(bibMatch(row.bib));
        // Provisional choice: the first racer not yet heard of. The announced starter below
        // overrides it, but only if a row matches, so an announced bib outside this category
        // leaves the choice standing.
        if (order.next.isEmpty() && !row.started) order.next = row.bib;
    }
    if (run && !run->next.isEmpty()) {
        const QString announced = bibMatch(run->next);
        for (const StartOrderRow& row : rows)
            if (bibMatch(row.bib) == announced) order.next = row.bib;
    }
    order.order = std::move(rows);
}

StartOrder runTwoStartOrder(const RaceRecord& race, int reverse, const RaceEntries* entries,
                            const std::optional<QString>& category) {
    StartOrder order;
    order.reverse = reverse;
    const RunRecord* first = race.find(1);
    const RunRecord* second = race.find(2);
    if (!first) return order;
    RunView ranked = rankRun(race, *first);
    if (entries) nameRun(ranked, *entries);
    if (category) keepCategory(ranked, *category);

    // The ranked rows come by time, ties by bib, unreadable times last.
    std::vector<StartOrderRow> byRun1;
    // Places are counted afresh over the rows kept, so within a category the first one gets rank 1
    // whatever its rank in the whole field.
    Ranking ranking;
    for (const RankedRow& row : ranked.ranked) {
        if (!row.rankedByMs) {
            order.notStarting.push_back({row.bib, QStringLiteral("FIN"), row.time, row.racer});
            continue;
        }
        StartOrderRow taken;
        taken.bib = row.bib;
        taken.run1Rank = ranking.add(*row.rankedByMs).rank;
        taken.run1 = row.time;
        taken.racer = row.racer;
        byRun1.push_back(std::move(taken));
    }
    for (const OutRow& row : ranked.out)
        order.notStarting.push_back({row.bib, row.status, QString(), row.racer});
    std::stable_sort(
        order.notStarting.begin(), order.notStarting.end(),
        [](const NotStartingRow& a, const NotStartingRow& b) { return bibLess(a.bib, b.bib); });

    // The reversed group ends after the last racer ranked no worse than the reverse-th.
    std::size_t groupEnd = std::min(byRun1.size(), std::size_t(reverse));
    if (groupEnd > 0) {
        // Ranks 1, 2, 2, 4 with a reverse of 2 start with a group end of 2, and the tie at rank 2
        // moves it to 3. Turned round, the racers start third, second, first, then fourth.
        const int lastRank = byRun1[groupEnd - 1].run1Rank;
        while (groupEnd < byRun1.size() && byRun1[groupEnd].run1Rank == lastRank) ++groupEnd;
    }
    std::reverse(byRun1.begin(), byRun1.begin() + std::ptrdiff_t(groupEnd));

    numberStarts(order, std::move(byRun1), second);
    return order;
}

}  // namespace sokuho::board
