#pragma once
// Where a run's results stand with the race office. A run is live while it is raced; the
// operator posts its results (unofficial), which opens the protest time; the run is official
// when that time ends with no protest, or when the operator says so; a protest stops the clock
// until the operator settles it (official) or posts the results again (unofficial, a new clock).
// The timing application stays the authority over the times: a report that changes a row after
// posting marks the row, and on an official run opens a new protest time.
//
// The end of a protest time is stored with the operator's request, never kept in memory only,
// so a board started again in the middle of it ends it at the same moment; a clock that ended
// while no board ran makes the run official as of its end.

#include <QString>
#include <QStringView>
#include <optional>
#include <unordered_map>

#include "board/ingest_report.h"
#include "board/run_ranking.h"

namespace sokuho::board {

inline constexpr const char* kPhaseRequest = "run-phase";

enum class Phase { Live, Unofficial, Protest, Official };

// "live", "unofficial", "protest", "official"; nothing for any other name.
std::optional<Phase> phaseNamed(QStringView name);
QString phaseName(Phase phase);

struct RunPhase {
    Phase phase = Phase::Live;
    std::optional<long long> postedMs;       // when the results shown were posted
    std::optional<long long> protestEndsMs;  // while unofficial: when the protest time ends
    std::optional<long long> officialMs;     // once official
    std::optional<long long> reopenedMs;     // a correction that reopened an official run,
                                             // until the operator's next change
    std::unordered_map<QString, long long> correctedMs;  // rows changed after posting, by bib

    // Makes an unofficial run whose protest time has ended by `atMs` official, as of that end.
    // True when it did.
    bool settle(long long atMs);
    // Why the operator cannot move the run to `to` now (settle first); nothing when it can.
    std::optional<QString> refusal(Phase to) const;
    // Whether moving to `to` changes anything: posting again starts a new clock; asking for the
    // phase the run is in does nothing.
    bool changedBy(Phase to) const { return to != phase || to == Phase::Unofficial; }
    // The operator's change at `atMs` (a posting's protest time ending at `protestEndsMs`);
    // false when it is refused or changes nothing.
    bool change(Phase to, long long atMs, long long protestEndsMs);
    // A report at `atMs` changed the row of `bib`. True when it reopened an official run.
    bool rowChanged(const QString& bib, long long atMs, int protestMinutes);
};

// When a protest time of `minutes` opened at `atMs` ends.
long long protestEndsAt(long long atMs, int minutes);

// The operator's change of a run's phase as the store keeps it.
struct PhaseChange {
    QString race;
    int run = 0;
    Phase phase = Phase::Live;
    long long protestEndsMs = 0;  // a posting's; 0 for the other phases
};
StoredRequest phaseRequest(const PhaseChange& change, long long atMs);
// Nothing for any other request, or one the board cannot read back (passed over).
std::optional<PhaseChange> phaseChange(const StoredRequest& request);

// Points the view at the run's phase and marks its corrected rows. The phase must outlive the
// view.
void markPhase(RunView& view, const RunPhase& phase);

}  // namespace sokuho::board
