/*
 * Builds the first run's order from the start list, writing each bib the way the race's reports
 * write it. The reports of all runs are scanned first for known spellings and for the padding
 * width, then the list is walked in its own order. Numbering, started marks and the next starter
 * are left to numberStarts, which the second run's order uses too.
 */
#include "board/run1_start_order.h"

#include <QHash>

#include "board/bib_key.h"

namespace sokuho::board {

namespace {

// The race's bibs as reported, by bib key, and the width of a zero-padded one (0 for none).
struct ReportedBibs {
    QHash<QString, QString> byKey;
    qsizetype paddedWidth = 0;
};

ReportedBibs reportedBibs(const RaceRecord* race) {
    ReportedBibs reported;
    if (!race) return reported;
    const auto take = [&](const QString& bib) {
        const auto key = bibNumberKey(bib);
        if (!key) return;
        reported.byKey.insert(*key, bib);
        // A lone "0" is not taken as padded; "001" sets the width to at least 3.
        if (bib.size() > 1 && bib.startsWith(QLatin1Char('0')))
            reported.paddedWidth = std::max(reported.paddedWidth, bib.size());
    };
    for (const auto& [number, run] : race->runs) {
        for (const BibRecord& rec : run.bibs) take(rec.bib);
        // An announced next starter is a reported bib too, before it starts.
        if (!run.next.isEmpty()) take(run.next);
    }
    return reported;
}

}  // namespace

StartOrder runOneStartOrder(const RaceRecord* race, const RaceEntries* entries,
                            const std::optional<QString>& category) {
    StartOrder order;
    if (!entries) return order;
    const ReportedBibs reported = reportedBibs(race);
    std::vector<StartOrderRow> rows;
    for (const QString& key : entries->order) {
        const Racer* racer = entries->racer(key);
        // Skipped racers leave no gap, because the places are numbered after this loop; a
        // category's order therefore runs from 1 too.
        if (!racer || (category && racer->category != *category)) continue;
        StartOrderRow row;
        // With a width of 0, or a key already that wide, the padding leaves the key unchanged.
        row.bib =
            reported.byKey.value(key, key.rightJustified(reported.paddedWidth, QLatin1Char('0')));
        row.racer = racer;
        rows.push_back(std::move(row));
    }
    numberStarts(order, std::move(rows), race ? race->find(1) : nullptr);
    return order;
}

}  // namespace sokuho::board
