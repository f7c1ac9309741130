#pragma once
// What the operator tells the board about a race beside the uploader's reports: its title, its
// start list and the race office's settings. Both travel through the board's store as requests of
// their own, so they survive a restart, reach every board sharing the store, and are applied in the
// same order as the reports on every board. The store keeps a start list as the board read it (only
// the columns the page shows, in UTF-8), never the file as it was sent.

#include <QHash>
#include <QString>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

#include "board/ingest_report.h"
#include "board/race_settings.h"
#include "board/start_list.h"

namespace sokuho::board {

// The names under which such requests are stored, beside the uploader's script names.
inline constexpr const char* kStartListRequest = "start-list";
inline constexpr const char* kTitleRequest = "title";

struct RaceEntries {
    QString title;                              // empty until one is given
    std::unordered_map<QString, Racer> racers;  // by bib key (see bibNumberKey)
    std::vector<QString> order;                 // the bib keys in the list's order
    std::vector<QString> categories;            // each once, in the order of the list
    RaceSettings settings;                      // the race office's

    const Racer* racer(const QString& bib) const;  // the entry for a bib as any source writes it
};

// The request to store for a race's new start list (replacing the one before), or why it cannot
// be stored: the list as kept over kMostStartListBytes. Every path that stores a list comes here.
std::variant<StoredRequest, StartListError> startListRequest(const QString& race,
                                                             const std::vector<Racer>& racers);
// The title's, received at `atMs` (now, when not given).
StoredRequest titleRequest(const QString& race, const QString& title,
                           std::optional<long long> atMs = std::nullopt);

// What a stored request of either kind says: the race, and the list or the title. Nothing for
// any other request.
struct EntriesUpdate {
    QString race;
    std::optional<std::vector<Racer>> racers;
    std::optional<QString> title;
};
std::optional<EntriesUpdate> entriesUpdate(const StoredRequest& request);

// The list as the store keeps it: a UTF-8 CSV of the kept columns that readStartList reads back.
QByteArray keptStartList(const std::vector<Racer>& racers);

void replaceRacers(RaceEntries& entries, const std::vector<Racer>& racers);

}  // namespace sokuho::board
