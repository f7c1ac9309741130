/*
 * Stores raw requests as rows that are inserted and read back in id order, in either a SQLite file
 * of its own or a PostgreSQL database shared by several boards. Construction opens the connection,
 * brings the schema up to date and settles the store's origin id, so the other methods can rely on
 * their tables. A batch, its relay marks and its notification go through one transaction, and the
 * callers' requests get their ids after the commit. In shared mode a failed call marks the
 * connection lost, and the next call that needs it opens it again first. A second connection
 * carries only the notifications.
 */
#include "board/board_store.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include "platform/error.h"

namespace sokuho::board {

namespace {

// Advisory lock keys of the shared store: one serialises schema changes between boards that
// start together, the other serialises appends so that ids are committed in their order.
constexpr qint64 kSchemaLock = 0x736f6b7501;
// Boards on one database must agree on both keys, and the two must differ: a board with another
// value here would append beside the others instead of waiting for them.
constexpr qint64 kAppendLock = 0x736f6b7502;

// A board that cannot reach the shared database answers at once instead of holding the
// uploader (and every viewer, the board being one thread) for the operating system's time.
constexpr const char* kConnectOptions =
    "connect_timeout=3;options='-c client_min_messages=warning'";

// Takes the length from the string, so zero bytes inside a target or body are kept. A QByteArray
// is also what Qt SQL binds as a blob.
QByteArray bytes(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

// The way back from bytes(), again by length, so a body is read exactly as it was stored.
std::string stdBytes(const QVariant& v) {
    const QByteArray b = v.toByteArray();
    return std::string(b.constData(), std::size_t(b.size()));
}

// Qt keeps connections in one registry per process, and adding a name again replaces the
// connection that had it. The random part lets several stores live side by side.
QString newConnectionName(const char* what) {
    return QString::fromLatin1(what) + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Each step brings the schema from the version before it to its own; a new version appends a
// step and never edits an old one.
std::vector<std::vector<QString>> schemaSteps(bool postgres) {
    // Both kinds of id start at 1, which forEach() relies on when it asks for what comes after 0.
    // They may skip numbers, for instance after a PostgreSQL rollback, so ids order requests but
    // do not count them.
    const QString id =
        postgres ? QStringLiteral("BIGSERIAL PRIMARY KEY") : QStringLiteral("INTEGER PRIMARY KEY");
    const QString blob = postgres ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    // The index of a step is the version it starts from: step 0 leads from an empty store to
    // version 1, step 1 from 1 to 2. The number of steps must equal kSchemaVersion.
    return {
        {QStringLiteral("CREATE TABLE IF NOT EXISTS requests ("
                        " id %1,"
                        " received_ms BIGINT NOT NULL,"
                        " peer TEXT NOT NULL,"
                        " script TEXT NOT NULL,"
                        " target %2 NOT NULL,"
                        " content_type TEXT NOT NULL,"
                        " body %2 NOT NULL)")
             .arg(id, blob)},
        // The relay: this store's origin id, its cursor per public board, and on a public board
        // the highest forwarded id taken per origin.
        {QStringLiteral("CREATE TABLE IF NOT EXISTS store_origin (origin TEXT NOT NULL)"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS relay_cursor ("
                        " destination TEXT PRIMARY KEY,"
                        " forwarded_id BIGINT NOT NULL,"
                        " forwarded BIGINT NOT NULL,"
                        " forwarded_ms BIGINT NOT NULL)"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS relay_marks ("
                        " origin TEXT PRIMARY KEY,"
                        " seq BIGINT NOT NULL)")},
    };
}

}  // namespace

// What only a shared store needs; pg_ stays null for SQLite, so shared_ is checked before it is
// used. The notification handler keeps a plain pointer to this object, which therefore has to stay
// at one address.
struct BoardStore::Pg {
    DatabaseAddress address;
    QString password;
    QString listenConnection;
    std::function<void()> wake;
    bool listening = false;
};

BoardStore::BoardStore(const QString& folder) : connection_(newConnectionName("board-store-")) {
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("cannot create the data folder %1").arg(folder));
    path_ = QDir(folder).filePath(QString::fromLatin1(kFileName));
    openSqlite();
}

// The address, password and connection names are set before openShared(), which reads them. Error
// messages show path_.
BoardStore::BoardStore(const DatabaseAddress& address, const QString& password)
    : connection_(newConnectionName("board-store-")), shared_(true), pg_(std::make_unique<Pg>()) {
    path_ = address.shown();
    pg_->address = address;
    pg_->password = password;
    pg_->listenConnection = newConnectionName("board-listen-");
    openShared();
}

// When this throws, the constructor fails and the destructor does not run, so each failing path
// has to take the connection out of Qt's registry itself.
void BoardStore::openSqlite() {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(path_);
    if (!db.open()) {
        const QString why = db.lastError().text();
        // The handle is emptied before the removal, because Qt expects no live handle to a
        // connection that is removed. The error text was copied first, as it goes with the handle.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection_);
        throw Error(QStringLiteral("cannot open %1: %2").arg(path_, why));
    }
    try {
        QSqlQuery mode(db);
        if (!mode.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !mode.next() ||
            mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
            throw Error(QStringLiteral("%1 cannot use a write-ahead log").arg(path_));
        }
        // This setting belongs to the connection and is not kept in the file, so it is made at
        // each opening. In write-ahead-log mode it syncs the log at each commit.
        exec(QStringLiteral("PRAGMA synchronous=FULL"));
        // With automatic checkpoints off, the log grows until checkpoint() is called.
        exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        makeSchema();
    } catch (...) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection_);
        throw;
    }
}

// Registers both connections but opens only the one for requests; listen() opens the other when it
// is first wanted.
void BoardStore::openShared() {
    for (const QString& name : {connection_, pg_->listenConnection}) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(pg_->address.host);
        db.setPort(pg_->address.port);
        db.setDatabaseName(pg_->address.name);
        db.setUserName(pg_->address.user);
        db.setPassword(pg_->password);
        db.setConnectOptions(QString::fromLatin1(kConnectOptions));
    }
    // The false keeps Qt from opening the connection during the lookup, so the open below is the
    // one whose error is reported.
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.open()) {
        const QString why = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection_);
        QSqlDatabase::removeDatabase(pg_->listenConnection);
        throw Error(QStringLiteral("cannot open %1: %2").arg(path_, why.trimmed()));
    }
    try {
        // PostgreSQL can roll back table changes, so a failed upgrade leaves the old schema whole.
        // The end of the transaction also frees the advisory lock.
        if (!db.transaction())
            throw Error(QStringLiteral("%1: %2").arg(path_, db.lastError().text()));
        // Taken before the version is read: a second board starting now waits here, then finds the
        // finished version and runs no step.
        exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kSchemaLock));
        makeSchema();
        if (!db.commit()) throw Error(QStringLiteral("%1: %2").arg(path_, db.lastError().text()));
    } catch (...) {
        db.rollback();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection_);
        QSqlDatabase::removeDatabase(pg_->listenConnection);
        throw;
    }
}

// Runs the missing steps in order. A new store is at 0 and runs steps 0 and 1, a store at version
// 1 runs step 1 alone, and one at version 2 runs none.
void BoardStore::makeSchema() {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS board_schema (version INTEGER NOT NULL)"));
    QSqlQuery version(db);
    if (!version.exec(QStringLiteral("SELECT MAX(version) FROM board_schema")) || !version.next())
        throw Error(QStringLiteral("cannot read the schema version of %1").arg(path_));
    // MAX over an empty table still gives one row, holding null, which stands for a store without
    // a version yet.
    const int found = version.value(0).isNull() ? 0 : version.value(0).toInt();
    version.finish();
    if (found > kSchemaVersion)
        throw Error(
            QStringLiteral("%1 was made by a newer board (schema %2)").arg(path_).arg(found));
    const auto steps = schemaSteps(shared_);
    static_assert(kSchemaVersion >= 1);
    // Catches a version raised without its step, which would make the loop below read past the end
    // of the list.
    if (int(steps.size()) != kSchemaVersion)
        throw Error(QStringLiteral("the board knows no way to schema %1").arg(kSchemaVersion));
    for (int v = found; v < kSchemaVersion; ++v)
        for (const QString& sql : steps[std::size_t(v)]) exec(sql);
    // On SQLite no transaction surrounds these statements. A stop between the two leaves no
    // version, the next start reads 0 and runs the steps again, so each step has to be harmless
    // when repeated.
    if (found < kSchemaVersion) {
        exec(QStringLiteral("DELETE FROM board_schema"));
        exec(QStringLiteral("INSERT INTO board_schema (version) VALUES (%1)").arg(kSchemaVersion));
    }
    // Comes last because the steps above create the table it reads.
    readOrMakeOrigin();
}

void BoardStore::readOrMakeOrigin() {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery read(db);
    if (!read.exec(QStringLiteral("SELECT origin FROM store_origin")))
        throw Error(QStringLiteral("cannot read the origin of %1").arg(path_));
    // That there is one row rests on this check before the insert, not on a constraint of the
    // table.
    if (read.next()) {
        origin_ = read.value(0).toString();
        return;
    }
    read.finish();
    // Made once with the store (boards sharing it make it under the schema lock), so a relay
    // started again, or from another board of the same store, names the same origin.
    origin_ = QUuid::createUuid().toString(QUuid::Id128);
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO store_origin (origin) VALUES (?)"));
    insert.addBindValue(origin_);
    if (!insert.exec()) throw Error(QStringLiteral("%1: %2").arg(path_, insert.lastError().text()));
}

BoardStore::~BoardStore() {
    for (const QString& name : {connection_, pg_ ? pg_->listenConnection : QString()}) {
        // A SQLite store has no listening connection, and its place in the list is an empty name.
        if (name.isEmpty()) continue;
        {
            // The inner block ends the handle's life before removeDatabase() runs.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

// For fixed statements without bound values. It leaves lost_ alone, so callers that need a
// rollback or a new connection see to that themselves.
void BoardStore::exec(const QString& sql) const {
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    if (!query.exec(sql)) throw Error(QStringLiteral("%1: %2").arg(sql, query.lastError().text()));
}

// lost_ becomes true only in a shared store; a SQLite connection is kept after an error. If the
// opening fails the flag stays set, so the next call tries again. It is mutable because const
// reads may need it too.
void BoardStore::reopenIfLost() const {
    if (!lost_) return;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    db.close();
    if (!db.open())
        throw Error(QStringLiteral("cannot reach %1: %2").arg(path_, db.lastError().text()));
    lost_ = false;
}

void BoardStore::append(StoredRequest& request) {
    append(std::vector<StoredRequest*>{&request});
}

void BoardStore::append(const std::vector<StoredRequest*>& requests) {
    append(requests, {});
}

// With 7 as the highest seq taken, seq 7 or lower is a repeat, seq 9 with previous 8 is a gap, and
// seq 9 with previous 7 is taken and becomes the new highest. Marks taken earlier in the same
// transaction count, so 8 and 9 can follow each other in one batch.
long long BoardStore::takeMark(const RelayMark& mark) const {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery read(db);
    read.prepare(QStringLiteral("SELECT seq FROM relay_marks WHERE origin = ?"));
    read.addBindValue(mark.origin);
    if (!read.exec()) throw Error(read.lastError().text());
    if (read.next()) {
        const long long last = read.value(0).toLongLong();
        // Has to come before the gap test: seq 5 with previous 4, sent again when 7 is the
        // highest, would otherwise count as a gap and be sent for ever.
        if (last >= mark.seq) return kRelayRepeat;
        // An origin never heard of takes whatever comes first (a public board started afresh
        // beside a venue that had forwarded before).
        if (mark.previous >= 0 && mark.previous != last) return kRelayGap;
    }
    read.finish();
    QSqlQuery take(db);
    take.prepare(
        QStringLiteral("INSERT INTO relay_marks (origin, seq) VALUES (?, ?)"
                       " ON CONFLICT (origin) DO UPDATE SET seq = excluded.seq"));
    take.addBindValue(mark.origin);
    take.addBindValue(mark.seq);
    if (!take.exec()) throw Error(take.lastError().text());
    // Only says that the mark was taken; the request's real id comes from the insert.
    return 1;
}

void BoardStore::append(const std::vector<StoredRequest*>& requests,
                        const std::vector<std::optional<RelayMark>>& marks) {
    if (requests.empty()) return;
    reopenIfLost();
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.transaction()) {
        // A shared database may have restarted since the last request: nothing was sent yet,
        // so one new connection and a second try cannot store anything twice.
        if (!shared_) throw Error(QStringLiteral("store: %1").arg(db.lastError().text()));
        // Sets the flag only so that reopenIfLost() closes and opens the connection now.
        lost_ = true;
        reopenIfLost();
        if (!db.transaction()) {
            lost_ = true;
            throw Error(QStringLiteral("store: %1").arg(db.lastError().text()));
        }
    }
    // Always throws, so nothing after a call to it runs. The rollback takes back the marks along
    // with the rows.
    const auto fail = [&](const QString& why) {
        db.rollback();
        lost_ = shared_;  // cheap to make again, and the connection may be what failed
        throw Error(QStringLiteral("store: %1").arg(why));
    };
    QSqlQuery insert(db);
    if (shared_) {
        // Held until the commit or rollback. Without it one board could draw id 10 and another 11
        // and commit first; a board that had read up to 11 would then never ask for 10.
        if (!insert.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kAppendLock)))
            fail(insert.lastError().text());
    }
    insert.prepare(
        QStringLiteral("INSERT INTO requests (received_ms, peer, script, target, content_type, "
                       "body) VALUES (?, ?, ?, ?, ?, ?)") +
        (shared_ ? QStringLiteral(" RETURNING id") : QString()));
    // Collected apart from the requests until the commit has succeeded, so a failed batch leaves
    // the callers' ids as they were.
    std::vector<long long> ids;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        StoredRequest* r = requests[i];
        // Read after the append lock is held, so a repeat sent to another board of a shared
        // store meanwhile is seen as one.
        if (i < marks.size() && marks[i]) {
            long long taken = 1;
            // takeMark() throws without ending the transaction; going through fail() rolls it
            // back.
            try {
                taken = takeMark(*marks[i]);
            } catch (const Error& e) {
                fail(e.text());
            }
            if (taken == kRelayRepeat || taken == kRelayGap) {
                // Keeps ids in step with requests, since the last loop pairs them by index. The
                // rest of the batch is still stored.
                ids.push_back(taken);
                continue;
            }
        }
        insert.addBindValue(r->receivedMs);
        insert.addBindValue(QString::fromStdString(r->peer));
        insert.addBindValue(QString::fromStdString(r->script));
        // Target and body are bound as bytes, while the other fields pass through QString, where
        // bytes that are not valid UTF-8 would be replaced.
        insert.addBindValue(bytes(r->target));
        insert.addBindValue(QString::fromStdString(r->contentType));
        insert.addBindValue(bytes(r->body));
        if (!insert.exec()) fail(insert.lastError().text());
        if (shared_) {
            if (!insert.next()) fail(QStringLiteral("no id returned"));
            ids.push_back(insert.value(0).toLongLong());
        } else {
            ids.push_back(insert.lastInsertId().toLongLong());
        }
    }
    insert.finish();
    if (shared_) {
        // Delivered to every listening board when, and only when, the transaction commits.
        QSqlQuery notify(db);
        if (!notify.exec(QStringLiteral("NOTIFY %1").arg(QLatin1String(kChannel))))
            fail(notify.lastError().text());
    }
    if (!db.commit()) fail(db.lastError().text());
    for (std::size_t i = 0; i < requests.size(); ++i) requests[i]->id = ids[i];
}

void BoardStore::checkpoint() {
    if (shared_) return;  // PostgreSQL's own business
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    // PASSIVE copies what it can without waiting for readers or writers. The result is not looked
    // at, because what stays in the log can be folded in by a later call.
    query.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
}

void BoardStore::forEach(const std::function<void(const StoredRequest&)>& visit) const {
    forEachAfter(0, visit);
}

void BoardStore::forEachAfter(long long id,
                              const std::function<void(const StoredRequest&)>& visit) const {
    forEachAfter(id, visit, -1);
}

void BoardStore::forEachAfter(long long id, const std::function<void(const StoredRequest&)>& visit,
                              int limit) const {
    reopenIfLost();
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    // Qt then need not keep rows already passed, which matters when the whole history is replayed.
    // The query stays open while visit runs, so visit should not call back into the store.
    query.setForwardOnly(true);
    // The comparison is strict, so a reader working in portions passes the last id it was given as
    // the next start. A limit of 0 gives no rows, a negative one sets no bound.
    query.prepare(QStringLiteral("SELECT id, received_ms, peer, script, target, content_type, body"
                                 " FROM requests WHERE id > ? ORDER BY id") +
                  (limit >= 0 ? QStringLiteral(" LIMIT %1").arg(limit) : QString()));
    query.addBindValue(id);
    if (!query.exec()) {
        lost_ = shared_;
        throw Error(QStringLiteral("store: %1").arg(query.lastError().text()));
    }
    while (query.next()) {
        StoredRequest r;
        r.id = query.value(0).toLongLong();
        r.receivedMs = query.value(1).toLongLong();
        r.peer = query.value(2).toString().toStdString();
        r.script = query.value(3).toString().toStdString();
        r.target = stdBytes(query.value(4));
        r.contentType = query.value(5).toString().toStdString();
        r.body = stdBytes(query.value(6));
        visit(r);
    }
}

RelayCursor BoardStore::relayCursor(const QString& destination) const {
    reopenIfLost();
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    query.prepare(
        QStringLiteral("SELECT forwarded_id, forwarded, forwarded_ms FROM relay_cursor"
                       " WHERE destination = ?"));
    query.addBindValue(destination);
    if (!query.exec()) {
        lost_ = shared_;
        throw Error(QStringLiteral("store: %1").arg(query.lastError().text()));
    }
    RelayCursor cursor;
    // No row means nothing was forwarded there yet, and the cursor keeps its zeros.
    if (query.next()) {
        cursor.forwardedId = query.value(0).toLongLong();
        cursor.forwarded = query.value(1).toLongLong();
        cursor.lastForwardedMs = query.value(2).toLongLong();
    }
    return cursor;
}

void BoardStore::markForwarded(const QString& destination, long long id, long long atMs) {
    reopenIfLost();
    // Committed without waiting for the disk (SQLite's write-ahead log keeps it through a kill
    // of the board; a power cut may take the last few back): a cursor that falls back only
    // sends again what the public board takes as repeats, and the uploader's report that
    // arrives meanwhile does not wait behind one more sync. Reports themselves keep full sync.
    struct Relaxed {
        const BoardStore& store;
        explicit Relaxed(const BoardStore& s) : store(s) {
            if (!store.shared_) store.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        }
        // Puts full sync back on the way out, also after an error. It runs the query directly
        // because exec() throws, which a destructor must not do.
        ~Relaxed() {
            if (store.shared_) return;
            QSqlQuery full(QSqlDatabase::database(store.connection_, false));
            full.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        }
    } relaxed(*this);
    // One statement, so one transaction: the cursor and the count move together or not at all.
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    // In the update, excluded is the row offered and relay_cursor the row already there. Calls
    // with ids 5, 6 and 9 leave the cursor at 9 with a count of 3. The id is set as given, without
    // a comparison, so the caller has to move it in order.
    query.prepare(
        QStringLiteral("INSERT INTO relay_cursor (destination, forwarded_id, forwarded,"
                       " forwarded_ms) VALUES (?, ?, 1, ?) ON CONFLICT (destination) DO UPDATE"
                       " SET forwarded_id = excluded.forwarded_id,"
                       " forwarded = relay_cursor.forwarded + 1,"
                       " forwarded_ms = excluded.forwarded_ms"));
    query.addBindValue(destination);
    query.addBindValue(id);
    query.addBindValue(atMs);
    if (!query.exec()) {
        lost_ = shared_;
        throw Error(QStringLiteral("store: %1").arg(query.lastError().text()));
    }
}

// Counts rows because ids may skip: with ids 3, 5 and 6 stored, the answer for 3 is 2.
long long BoardStore::countAfter(long long id) const {
    reopenIfLost();
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM requests WHERE id > ?"));
    query.addBindValue(id);
    if (!query.exec() || !query.next()) {
        lost_ = shared_;
        throw Error(QStringLiteral("store: %1").arg(query.lastError().text()));
    }
    return query.value(0).toLongLong();
}

bool BoardStore::listen(const std::function<void()>& wake) {
    if (!shared_) return false;
    QSqlDatabase db = QSqlDatabase::database(pg_->listenConnection, false);
    // Connects the handler only once; a second connection would run wake twice for each
    // notification. Later calls just replace the function, which the handler looks up when a
    // notification arrives.
    if (!pg_->wake) {
        QObject::connect(db.driver(), &QSqlDriver::notification, [pg = pg_.get()](const QString&) {
            if (pg->wake) pg->wake();
        });
    }
    pg_->wake = wake;
    if (pg_->listening) {
        // A listening connection that died says nothing; ask it something to find out.
        QSqlQuery probe(db);
        if (probe.exec(QStringLiteral("SELECT 1"))) return true;
        // The subscription ended with the old connection, so the code below has to open and
        // subscribe again.
        pg_->listening = false;
        db.close();
    }
    // PostgreSQL does not keep notifications for a listener that was away. After a reconnection
    // the caller has to read on from its last id to find what was committed meanwhile.
    if (!db.open()) return false;
    if (!db.driver()->subscribeToNotification(QString::fromLatin1(kChannel))) {
        // Closed again so that the next call starts from a fresh connection, with listening still
        // false.
        db.close();
        return false;
    }
    pg_->listening = true;
    return true;
}

}  // namespace sokuho::board
