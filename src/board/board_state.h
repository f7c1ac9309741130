#pragma once
// Everything the board shows, made from the stored requests one by one in arrival order: the
// standings, the operator's feed of the latest reports with how each was taken, each race's
// title, start list and settings, and where each run's results stand with the race office.
//
// The one thing that moves without a request is a protest time running out: settle() makes
// such runs official as of the end stored with them, and the fold does the same before each
// request, so a board started later shows the same phases as one that ran throughout.

#include <QString>
#include <deque>
#include <map>

#include "board/ingest_report.h"
#include "board/race_entries.h"
#include "board/run_phase.h"
#include "board/standings.h"

namespace sokuho::board {

struct FeedEntry {
    long long id = 0;
    long long receivedMs = 0;
    QString peer;
    QString script;
    QString target;
    bool understood = true;
    QString reason;  // empty when understood
};

class BoardState {
public:
    static constexpr std::size_t kFeedLength = 200;

    Changes apply(const StoredRequest& request);
    // Ends the protest times that have run out by `nowMs`; the runs that became official.
    Changes settle(long long nowMs);

    const Standings& standings() const { return standings_; }
    const std::deque<FeedEntry>& feed() const { return feed_; }  // oldest first
    // A race's title and start list; nothing when the operator gave neither.
    const RaceEntries* entries(const QString& race) const;
    // The race's settings, the defaults when the operator gave none.
    RaceSettings settings(const QString& race) const;
    // A run's phase; nothing while it was never posted (live).
    const RunPhase* phase(const QString& race, int run) const;
    // The earliest end of a running protest time.
    std::optional<long long> nextClockEnd() const;
    long long lastId() const { return lastId_; }
    // Moves on with every request applied and every settle() that changed something.
    long long revision() const { return lastId_ + settled_; }

private:
    Changes applyOperator(const StoredRequest& request);
    Changes applyReport(const StoredRequest& request);

    Standings standings_;
    std::deque<FeedEntry> feed_;
    std::unordered_map<QString, RaceEntries> entries_;
    std::map<std::pair<QString, int>, RunPhase> phases_;
    long long lastId_ = 0;
    long long settled_ = 0;
};

}  // namespace sokuho::board
