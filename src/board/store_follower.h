#pragma once
// Keeps the board's state level with its store. With one board this is only the request just
// appended; boards sharing a database also apply what the others committed, woken by the
// database's commit notices and, in case a notice is lost with a connection, every two seconds
// anyway. Requests are always applied in id order, whoever stored them, so every board folds
// the same sequence and shows the same standings.

#include <QObject>
#include <QTimer>

#include "board/board_state.h"
#include "board/board_store.h"

namespace sokuho::board {

class StoreFollower : public QObject {
    Q_OBJECT
public:
    static constexpr int kCatchUpMs = 2000;

    StoreFollower(BoardStore& store, BoardState& state, QObject* parent = nullptr);

    // Applies every request committed after the last one applied; what that changed. A store
    // that cannot be read now leaves the rest for the next call.
    Changes catchUp();
    // The same, adding what it changed to `changes` as it goes, but a store that cannot be read
    // throws sokuho::Error (at start, where there is nothing to show without it).
    void applyNew(Changes& changes);

signals:
    // Changes that arrived by themselves (from another board), not through catchUp().
    void changed(const Changes& changes);

private:
    void wake();
    void tick();

    BoardStore& store_;
    BoardState& state_;
    QTimer timer_;
    bool reachable_ = true;
};

}  // namespace sokuho::board
