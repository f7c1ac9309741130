/*
 * Turns start lists and titles into requests for the store, and stored requests back into updates.
 * A list goes out through keptStartList and comes back through readStartList, so what one writes
 * the other must be able to read. entriesUpdate picks the kind by script name and checks that the
 * target's tail fits it. replaceRacers builds the map that racer() searches by bib key.
 */
#include "board/race_entries.h"

#include <QDateTime>

#include "board/bib_key.h"
#include "board/board_log.h"
#include "board/operator_request.h"

namespace sokuho::board {

namespace {

// Both written into the target and compared when reading back, so changing it would make lists
// already stored go unrecognised.
const QByteArray kStartListEnd = "/start-list";

// Doubling inner quotes keeps commas, quotes and line breaks inside one field: A"B becomes "A""B".
QByteArray quoted(const QString& field) {
    QByteArray bytes = field.toUtf8();
    bytes.replace("\"", "\"\"");
    return '"' + bytes + '"';
}

}  // namespace

// The pointer leads into the map, so it lasts only until replaceRacers clears it; null when the
// bib has no key or no entry.
const Racer* RaceEntries::racer(const QString& bib) const {
    const auto key = bibNumberKey(bib);
    if (!key) return nullptr;
    const auto it = racers.find(*key);
    return it == racers.end() ? nullptr : &it->second;
}

QByteArray keptStartList(const std::vector<Racer>& racers) {
    QByteArray csv = "bib,name,kana,team,category,note\r\n";
    for (const Racer& r : racers) {
        csv += quoted(r.bib) + ',' + quoted(r.name) + ',' + quoted(r.kana) + ',' + quoted(r.team) +
               ',' + quoted(r.category) + ',' + quoted(r.note) + "\r\n";
    }
    return csv;
}

std::variant<StoredRequest, StartListError> startListRequest(const QString& race,
                                                             const std::vector<Racer>& racers) {
    QByteArray kept = keptStartList(racers);
    // Quotes around every field and UTF-8 for CP932's two-byte characters make the kept list
    // larger than the file can be; it is the kept one that is read back.
    if (std::size_t(kept.size()) > kMostStartListBytes)
        return StartListError{0, QStringLiteral("the list as kept takes %1 bytes, over the %2 a "
                                                "start list may take")
                                     .arg(kept.size())
                                     .arg(kMostStartListBytes)};
    return operatorRequest(kStartListRequest, race, kStartListEnd, std::move(kept),
                           QDateTime::currentMSecsSinceEpoch());
}

StoredRequest titleRequest(const QString& race, const QString& title,
                           std::optional<long long> atMs) {
    return operatorRequest(kTitleRequest, race, {}, title.toUtf8(),
                           atMs.value_or(QDateTime::currentMSecsSinceEpoch()));
}

std::optional<EntriesUpdate> entriesUpdate(const StoredRequest& request) {
    const bool list = request.script == kStartListRequest;
    if (!list && request.script != kTitleRequest) return std::nullopt;
    const auto target = raceTarget(request);
    // A title's target ends at the race, so its tail must be empty.
    if (!target || target->tail != (list ? kStartListEnd : QByteArray())) return std::nullopt;
    EntriesUpdate update;
    update.race = target->race;
    if (list) {
        auto read = readStartList(request.body);
        // The board wrote it; a list it cannot read back is passed over, never half applied,
        // and said so, since the operator was told it was taken.
        if (const auto* fault = std::get_if<StartListError>(&read)) {
            qCWarning(boardLog, "the stored start list of race %s is not shown: %s",
                      qUtf8Printable(update.race), qUtf8Printable(fault->message()));
            return std::nullopt;
        }
        update.racers = std::move(std::get<std::vector<Racer>>(read));
    } else {
        // An empty title still sets the field, which tells it from an update that carries a list.
        update.title = QString::fromUtf8(request.body.data(), qsizetype(request.body.size()));
    }
    return update;
}

// Title and settings stay as they were.
void replaceRacers(RaceEntries& entries, const std::vector<Racer>& racers) {
    entries.racers.clear();
    entries.order.clear();
    entries.categories.clear();
    for (const Racer& r : racers) {
        // The bib is the key as it stands, so it must already have the form bibNumberKey gives, or
        // racer() misses it.
        entries.racers.emplace(r.bib, r);
        entries.order.push_back(r.bib);
        if (!r.category.isEmpty() && std::find(entries.categories.begin(), entries.categories.end(),
                                               r.category) == entries.categories.end())
            entries.categories.push_back(r.category);
    }
}

}  // namespace sokuho::board
