#include "board/board.h"

namespace sokuho::board {

Board::Board(std::unique_ptr<BoardStore> store, QObject* parent)
    : QObject(parent), store_(std::move(store)), follower_(*store_, state_) {
    Changes atStart;
    follower_.applyNew(atStart);
    connect(&follower_, &StoreFollower::changed, this, &Board::changed);
    checkpointWhenQuiet_.setSingleShot(true);
    checkpointWhenQuiet_.setInterval(kQuietMs);
    connect(&checkpointWhenQuiet_, &QTimer::timeout, this, &Board::checkpointNow);
}

Board::~Board() = default;

void Board::commit(const std::vector<StoredRequest*>& requests) {
    store_->append(requests);
    if (++commitsSinceCheckpoint_ >= kCommitsPerCheckpoint) checkpointNow();
    checkpointWhenQuiet_.start();
    // Through the store rather than straight into the state: another board's request may have
    // been committed just before these and must be applied first.
    const Changes changes = follower_.catchUp();
    if (changes.any()) emit changed(changes);
    for (const StoredRequest* request : requests) emit taken(*request);
}

void Board::checkpointNow() {
    store_->checkpoint();
    commitsSinceCheckpoint_ = 0;
}

}  // namespace sokuho::board
