#pragma once
// Every request that reaches an ingest script is kept raw, so nothing the uploader was told is
// taken can be lost, and the board's state can always be made again from it. SQLite through
// Qt SQL, in write-ahead-log mode with full synchronisation: when append() returns, the request
// survives a crash of the board and of the machine.
//
// The schema carries its version in a table of its own, and its SQL keeps to what PostgreSQL
// also takes (BLOB becomes BYTEA there), so another store can share it.

#include <QString>
#include <functional>
#include <vector>

#include "board/ingest_report.h"

namespace sokuho::board {

class BoardStore {
public:
    static constexpr int kSchemaVersion = 1;
    static constexpr const char* kFileName = "board.sqlite";

    // Opens (creating when needed) the database in `folder`, which is created too. Throws
    // sokuho::Error naming the problem: a folder that cannot be made, a database that cannot be
    // opened, a schema made by a newer board.
    explicit BoardStore(const QString& folder);
    ~BoardStore();
    BoardStore(const BoardStore&) = delete;
    BoardStore& operator=(const BoardStore&) = delete;

    // Stores one request and gives it its id, in one committed transaction. Throws
    // sokuho::Error when it could not be stored; nothing is then kept.
    void append(StoredRequest& request);

    // Stores several in one transaction (one wait for the disk for all of them): all or none.
    void append(const std::vector<StoredRequest*>& requests);

    // Folds the write-ahead log into the database. SQLite would otherwise do it inside a
    // commit every thousand pages, making that report wait; the server calls this when ingest
    // pauses instead.
    void checkpoint();

    // Every stored request in arrival order.
    void forEach(const std::function<void(const StoredRequest&)>& visit) const;

    QString path() const { return path_; }

private:
    void exec(const QString& sql) const;

    QString connection_;
    QString path_;
};

}  // namespace sokuho::board
