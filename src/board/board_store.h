#pragma once
// Every request that reaches an ingest script is kept raw, so nothing the uploader was told is
// taken can be lost, and the board's state can always be made again from it. By default SQLite
// through Qt SQL, in write-ahead-log mode with full synchronisation: when append() returns, the
// request survives a crash of the board and of the machine. Beyond one machine, several boards
// share one PostgreSQL database: each appends, and each follows what all of them committed.
//
// The schema carries its version in a table of its own; the board makes and upgrades it, and
// its SQL differs between the two databases only in the id and byte column types.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "board/database_address.h"
#include "board/ingest_report.h"

namespace sokuho::board {

// Where a request forwarded by another board's relay came from: that store's origin id, the
// request's id there, and the id of the request before it there (0 for the first). A store
// takes each (origin, seq) once: it keeps the highest seq taken per origin in the transaction
// that stores the request, and a seq at or below it is a repeat. A relay keeps several
// requests in flight, so one may arrive while the one before it was not taken (its commit
// failed): that one is a gap, not stored, to be sent again after its predecessor; otherwise it
// would pass the lost one for ever.
struct RelayMark {
    QString origin;
    long long seq = 0;
    long long previous = -1;  // -1: not said, no gap is looked for
};
// What became of a marked request in append(): its id, or one of these.
inline constexpr long long kRelayRepeat = 0;
inline constexpr long long kRelayGap = -1;

// How far this store's relay to one public board has come: the last id the public board took,
// how many it took in all, and when the last was taken (UTC ms; 0 never).
struct RelayCursor {
    long long forwardedId = 0;
    long long forwarded = 0;
    long long lastForwardedMs = 0;
};

class BoardStore {
public:
    static constexpr int kSchemaVersion = 2;
    static constexpr const char* kFileName = "board.sqlite";
    // The channel on which a shared store announces each commit to every board.
    static constexpr const char* kChannel = "sokuho_requests";

    // Opens (creating when needed) the database in `folder`, which is created too. Throws
    // sokuho::Error naming the problem: a folder that cannot be made, a database that cannot be
    // opened, a schema made by a newer board.
    explicit BoardStore(const QString& folder);

    // Opens a shared PostgreSQL database, making or upgrading its schema. Throws sokuho::Error
    // when it cannot; once open, a lost connection is made again by the next call that needs it.
    BoardStore(const DatabaseAddress& address, const QString& password);

    ~BoardStore();
    BoardStore(const BoardStore&) = delete;
    BoardStore& operator=(const BoardStore&) = delete;

    // Other boards may append to the same database.
    bool shared() const { return shared_; }

    // Stores one request and gives it its id, in one committed transaction. Throws
    // sokuho::Error when it could not be stored; nothing is then kept.
    void append(StoredRequest& request);

    // Stores several in one transaction (one wait for the disk for all of them): all or none.
    // In a shared store the ids are handed out in the order of the commits, so a board that has
    // read every id up to n has seen every request committed before n.
    void append(const std::vector<StoredRequest*>& requests);

    // The same, some of the requests forwarded by a relay (`marks` beside `requests`, nothing
    // for one that was not). A forwarded request the store took before is not stored again (its
    // id is kRelayRepeat), nor one that comes before its predecessor (kRelayGap).
    void append(const std::vector<StoredRequest*>& requests,
                const std::vector<std::optional<RelayMark>>& marks);

    // The random id of this store, made once with it: the origin its relay names.
    QString origin() const { return origin_; }

    // The relay's cursor towards `destination` (the public board's address as shown, without
    // its secret); all zero before the first request forwarded there.
    RelayCursor relayCursor(const QString& destination) const;
    // Moves it to `id`, taken by the public board at `atMs`, in one committed transaction.
    // Throws sokuho::Error when it could not be written; the cursor is then where it was.
    void markForwarded(const QString& destination, long long id, long long atMs);
    // How many stored requests come after `id`.
    long long countAfter(long long id) const;

    // Folds the write-ahead log into the database. SQLite would otherwise do it inside a
    // commit every thousand pages, making that report wait; the server calls this when ingest
    // pauses instead.
    void checkpoint();

    // Every stored request in arrival order.
    void forEach(const std::function<void(const StoredRequest&)>& visit) const;
    // Those after `id`, in arrival order. Throws sokuho::Error when the store cannot be read.
    void forEachAfter(long long id, const std::function<void(const StoredRequest&)>& visit) const;
    // At most `limit` of them.
    void forEachAfter(long long id, const std::function<void(const StoredRequest&)>& visit,
                      int limit) const;

    // Shared stores: `wake` runs (from the event loop) after any board commits. A lost
    // listening connection is found and made again by the next call; false while it cannot be.
    bool listen(const std::function<void()>& wake);

    QString path() const { return path_; }

private:
    struct Pg;
    void openSqlite();
    void openShared();
    void makeSchema();
    void readOrMakeOrigin();
    // kRelayRepeat or kRelayGap, or 1 after taking the mark. Inside the caller's transaction.
    long long takeMark(const RelayMark& mark) const;
    void exec(const QString& sql) const;
    void reopenIfLost() const;

    QString connection_;
    QString origin_;
    QString path_;  // the file, or the shared database's address without the password
    bool shared_ = false;
    mutable bool lost_ = false;
    std::unique_ptr<Pg> pg_;
};

}  // namespace sokuho::board
