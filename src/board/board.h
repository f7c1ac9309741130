#pragma once
// The board as one service: its store, the state folded from it, and the follower that keeps
// the two level. Made from the store: at start it catches up from the first request, as it
// catches up after every commit. Whatever moves the state (this board's own commits and, on a
// shared store, the other boards') is announced once, through changed().
//
// Time comes from the clock it is given (the system's by default): it stamps the operator's
// requests and ends the protest times, each as its stored end comes.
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
#include "platform/services.h"

namespace sokuho::board {

class Board : public QObject {
    Q_OBJECT
public:
    static constexpr int kQuietMs = 1000;
    static constexpr int kCommitsPerCheckpoint = 5000;

    // Reads everything the store holds. Throws sokuho::Error when the store cannot be read.
    explicit Board(std::unique_ptr<BoardStore> store, QObject* parent = nullptr);
    Board(std::unique_ptr<BoardStore> store, const Clock& clock, QObject* parent = nullptr);
    ~Board() override;

    const BoardState& state() const { return state_; }
    const BoardStore& store() const { return *store_; }
    // Now, UTC milliseconds since the epoch, by the board's clock.
    long long nowMs() const;

    // Ends the protest times that have run out by now and announces the runs that became
    // official. The board's timer calls it as each stored end comes.
    void settleClocks();

    // Stores the requests in one transaction (all or none; each gets its id) and applies them,
    // after whatever another board committed before them. Throws sokuho::Error when they were
    // not stored.
    void commit(const std::vector<StoredRequest*>& requests);
    // The same, some forwarded by another board's relay (see BoardStore::append); a repeat
    // among them is not stored and keeps id 0.
    void commit(const std::vector<StoredRequest*>& requests,
                const std::vector<std::optional<RelayMark>>& marks);

    BoardStore& store() { return *store_; }

signals:
    void changed(const Changes& changes);
    // After every commit of this board's own, whether or not it moved the state.
    void committed();
    // Each request of this board's own commit, once stored and applied (for the console's
    // line per report taken).
    void taken(const StoredRequest& request);

private:
    void checkpointNow();
    // After the state moved: ends what has run out and arms the timer for the next end.
    void settleAndArm(Changes changes);

    const Clock& clock_;
    std::unique_ptr<BoardStore> store_;
    BoardState state_;
    StoreFollower follower_;
    QTimer checkpointWhenQuiet_;
    QTimer nextClockEnd_;
    int commitsSinceCheckpoint_ = 0;
};

}  // namespace sokuho::board
