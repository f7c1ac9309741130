#include "board/board.h"

#include <algorithm>

namespace sokuho::board {

namespace {

const Clock& systemClock() {
    static const SystemClock clock;
    return clock;
}

// A protest time ends minutes away at most; a timer armed further out (a clock set wrong) is
// looked at again within the hour.
constexpr long long kLongestWaitMs = 3'600'000;

}  // namespace

Board::Board(std::unique_ptr<BoardStore> store, QObject* parent)
    : Board(std::move(store), systemClock(), parent) {}

Board::Board(std::unique_ptr<BoardStore> store, const Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock), store_(std::move(store)), follower_(*store_, state_) {
    Changes atStart;
    follower_.applyNew(atStart);
    connect(&follower_, &StoreFollower::changed, this,
            [this](const Changes& changes) { settleAndArm(changes); });
    checkpointWhenQuiet_.setSingleShot(true);
    checkpointWhenQuiet_.setInterval(kQuietMs);
    connect(&checkpointWhenQuiet_, &QTimer::timeout, this, &Board::checkpointNow);
    nextClockEnd_.setSingleShot(true);
    connect(&nextClockEnd_, &QTimer::timeout, this, &Board::settleClocks);
    // What ended while no board ran is official as of its end; nobody listens yet.
    settleAndArm({});
}

Board::~Board() = default;

long long Board::nowMs() const {
    return clock_.now().toMSecsSinceEpoch();
}

void Board::commit(const std::vector<StoredRequest*>& requests) {
    commit(requests, {});
}

void Board::commit(const std::vector<StoredRequest*>& requests,
                   const std::vector<std::optional<RelayMark>>& marks) {
    store_->append(requests, marks);
    if (++commitsSinceCheckpoint_ >= kCommitsPerCheckpoint) checkpointNow();
    checkpointWhenQuiet_.start();
    // Through the store rather than straight into the state: another board's request may have
    // been committed just before these and must be applied first.
    settleAndArm(follower_.catchUp());
    for (const StoredRequest* request : requests) emit taken(*request);
    emit committed();
}

void Board::settleClocks() {
    settleAndArm({});
}

void Board::settleAndArm(Changes changes) {
    changes = merged(std::move(changes), state_.settle(nowMs()));
    if (const auto end = state_.nextClockEnd()) {
        const long long wait = std::clamp(*end - nowMs(), 0LL, kLongestWaitMs);
        nextClockEnd_.start(int(wait));
    } else {
        nextClockEnd_.stop();
    }
    if (changes.any()) emit changed(changes);
}

void Board::checkpointNow() {
    store_->checkpoint();
    commitsSinceCheckpoint_ = 0;
}

}  // namespace sokuho::board
