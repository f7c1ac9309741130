/*
 * Feeds stored requests into the state, starting after the last id it applied, so a wake with
 * nothing new emits no signal. A store that is not shared gets neither listener nor timer.
 */
#include "board/store_follower.h"

#include "board/board_log.h"
#include "platform/error.h"

namespace sokuho::board {

StoreFollower::StoreFollower(BoardStore& store, BoardState& state, QObject* parent)
    : QObject(parent), store_(store), state_(state) {
    if (!store_.shared()) return;
    store_.listen([this] { wake(); });
    timer_.setInterval(kCatchUpMs);
    connect(&timer_, &QTimer::timeout, this, &StoreFollower::tick);
    timer_.start();
}

void StoreFollower::applyNew(Changes& changes) {
    store_.forEachAfter(state_.lastId(), [&](const StoredRequest& r) {
        changes = merged(std::move(changes), state_.apply(r));
    });
}

Changes StoreFollower::catchUp() {
    Changes changes;
    try {
        // The set is filled request by request, so when the store fails midway, what was already
        // applied is still returned and announced.
        applyNew(changes);
        if (!reachable_) {
            qCInfo(boardLog, "the store answers again");
            reachable_ = true;
        }
    } catch (const Error& e) {
        // Said once per outage, not every two seconds.
        if (reachable_) qCWarning(boardLog, "%s", qUtf8Printable(e.text()));
        reachable_ = false;
    }
    return changes;
}

void StoreFollower::wake() {
    const Changes changes = catchUp();
    if (changes.any()) emit changed(changes);
}

void StoreFollower::tick() {
    store_.listen([this] { wake(); });
    wake();
}

}  // namespace sokuho::board
