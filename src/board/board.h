#pragma once
// The board as one service: its store, the state folded from it, and the follower that keeps
// the two level. Made from the store: at start it catches up from the first request, as it
// catches up after every commit. Whatever moves the state (this board's own commits and, on a
// shared store, the other boards') is announced once, through changed().
//
// A SQLite store's write-ahead log is folded into the database once commits have paused for a
// second, and every few thousand commits on a board that never pauses: SQLite would otherwise
// fold it inside some commit, making that report wait, or the log would grow without end.

#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

#include "board/board_state.h"
#include "board/board_store.h"
#include "board/store_follower.h"

namespace sokuho::board {

class Board : public QObject {
    Q_OBJECT
public:
    static constexpr int kQuietMs = 1000;
    static constexpr int kCommitsPerCheckpoint = 5000;

    // Reads everything the store holds. Throws sokuho::Error when the store cannot be read.
    explicit Board(std::unique_ptr<BoardStore> store, QObject* parent = nullptr);
    ~Board() override;

    const BoardState& state() const { return state_; }
    const BoardStore& store() const { return *store_; }

    // Stores the requests in one transaction (all or none; each gets its id) and applies them,
    // after whatever another board committed before them. Throws sokuho::Error when they were
    // not stored.
    void commit(const std::vector<StoredRequest*>& requests);

signals:
    void changed(const Changes& changes);
    // Each request of this board's own commit, once stored and applied (for the console's
    // line per report taken).
    void taken(const StoredRequest& request);

private:
    void checkpointNow();

    std::unique_ptr<BoardStore> store_;
    BoardState state_;
    StoreFollower follower_;
    QTimer checkpointWhenQuiet_;
    int commitsSinceCheckpoint_ = 0;
};

}  // namespace sokuho::board
