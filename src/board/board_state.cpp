#include "board/board_state.h"

namespace sokuho::board {

const RaceEntries* BoardState::entries(const QString& race) const {
    const auto it = entries_.find(race);
    return it == entries_.end() ? nullptr : &it->second;
}

Changes BoardState::apply(const StoredRequest& request) {
    if (request.script == kStartListRequest || request.script == kTitleRequest) {
        // The operator's, not the uploader's: kept out of the feed, which checks the uploader.
        lastId_ = request.id;
        Changes changes;
        auto update = entriesUpdate(request);
        if (!update) return changes;
        RaceEntries& entries = entries_[update->race];
        if (update->racers) replaceRacers(entries, *update->racers);
        if (update->title) entries.title = *update->title;
        changes.races.push_back(update->race);
        return changes;
    }
    const Report report = interpret(request);
    lastId_ = request.id;
    FeedEntry entry;
    entry.id = request.id;
    entry.receivedMs = request.receivedMs;
    entry.peer = QString::fromStdString(request.peer);
    entry.script = QString::fromStdString(request.script);
    // The target is percent-encoded ASCII as received; Latin-1 keeps any stray byte visible.
    entry.target = QString::fromLatin1(request.target.data(), qsizetype(request.target.size()));
    entry.understood = report.reason.empty();
    entry.reason = QString::fromStdString(report.reason);
    feed_.push_back(std::move(entry));
    if (feed_.size() > kFeedLength) feed_.pop_front();
    return standings_.apply(report, request.id, request.receivedMs);
}

}  // namespace sokuho::board
