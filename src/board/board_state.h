#pragma once
// Everything the board shows, made from the stored requests one by one in arrival order: the
// standings, the operator's feed of the latest reports with how each was taken, and each race's
// title and start list.

#include <QString>
#include <deque>

#include "board/ingest_report.h"
#include "board/race_entries.h"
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

    const Standings& standings() const { return standings_; }
    const std::deque<FeedEntry>& feed() const { return feed_; }  // oldest first
    // A race's title and start list; nothing when the operator gave neither.
    const RaceEntries* entries(const QString& race) const;
    long long lastId() const { return lastId_; }

private:
    Standings standings_;
    std::deque<FeedEntry> feed_;
    std::unordered_map<QString, RaceEntries> entries_;
    long long lastId_ = 0;
};

}  // namespace sokuho::board
