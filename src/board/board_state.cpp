#include "board/board_state.h"

namespace sokuho::board {

Changes BoardState::apply(const StoredRequest& request) {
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
