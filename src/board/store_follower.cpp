#include "board/store_follower.h"

#include <cstdio>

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

Changes StoreFollower::catchUp() {
    Changes changes;
    try {
        store_.forEachAfter(state_.lastId(), [&](const StoredRequest& r) {
            changes = merged(std::move(changes), state_.apply(r));
        });
        if (!reachable_) {
            std::fprintf(stderr, "sokuho-board: the store answers again\n");
            reachable_ = true;
        }
    } catch (const Error& e) {
        // Said once per outage, not every two seconds.
        if (reachable_)
            std::fprintf(stderr, "sokuho-board: %s\n", e.text().toLocal8Bit().constData());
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
