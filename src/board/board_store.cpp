#include "board/board_store.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include "platform/error.h"

namespace sokuho::board {

namespace {

QByteArray bytes(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

std::string stdBytes(const QVariant& v) {
    const QByteArray b = v.toByteArray();
    return std::string(b.constData(), std::size_t(b.size()));
}

}  // namespace

BoardStore::BoardStore(const QString& folder)
    : connection_(QStringLiteral("board-store-") +
                  QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("cannot create the data folder %1").arg(folder));
    path_ = QDir(folder).filePath(QString::fromLatin1(kFileName));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(path_);
    if (!db.open()) {
        const QString why = db.lastError().text();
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
        exec(QStringLiteral("PRAGMA synchronous=FULL"));
        exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS board_schema (version INTEGER NOT NULL)"));
        exec(
            QStringLiteral("CREATE TABLE IF NOT EXISTS requests ("
                           " id INTEGER PRIMARY KEY,"
                           " received_ms BIGINT NOT NULL,"
                           " peer TEXT NOT NULL,"
                           " script TEXT NOT NULL,"
                           " target BLOB NOT NULL,"
                           " content_type TEXT NOT NULL,"
                           " body BLOB NOT NULL)"));
        QSqlQuery version(db);
        if (!version.exec(QStringLiteral("SELECT MAX(version) FROM board_schema")) ||
            !version.next())
            throw Error(QStringLiteral("cannot read the schema version of %1").arg(path_));
        if (version.value(0).isNull()) {
            exec(QStringLiteral("INSERT INTO board_schema (version) VALUES (%1)")
                     .arg(kSchemaVersion));
        } else if (version.value(0).toInt() > kSchemaVersion) {
            throw Error(QStringLiteral("%1 was made by a newer board (schema %2)")
                            .arg(path_)
                            .arg(version.value(0).toInt()));
        }
    } catch (...) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection_);
        throw;
    }
}

BoardStore::~BoardStore() {
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

void BoardStore::exec(const QString& sql) const {
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    if (!query.exec(sql)) throw Error(QStringLiteral("%1: %2").arg(sql, query.lastError().text()));
}

void BoardStore::append(StoredRequest& request) {
    append(std::vector<StoredRequest*>{&request});
}

void BoardStore::append(const std::vector<StoredRequest*>& requests) {
    if (requests.empty()) return;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.transaction()) throw Error(QStringLiteral("store: %1").arg(db.lastError().text()));
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral(
        "INSERT INTO requests (received_ms, peer, script, target, content_type, body)"
        " VALUES (?, ?, ?, ?, ?, ?)"));
    std::vector<long long> ids;
    for (StoredRequest* r : requests) {
        insert.addBindValue(r->receivedMs);
        insert.addBindValue(QString::fromStdString(r->peer));
        insert.addBindValue(QString::fromStdString(r->script));
        insert.addBindValue(bytes(r->target));
        insert.addBindValue(QString::fromStdString(r->contentType));
        insert.addBindValue(bytes(r->body));
        if (!insert.exec()) {
            const QString why = insert.lastError().text();
            db.rollback();
            throw Error(QStringLiteral("store: %1").arg(why));
        }
        ids.push_back(insert.lastInsertId().toLongLong());
    }
    if (!db.commit()) {
        const QString why = db.lastError().text();
        db.rollback();
        throw Error(QStringLiteral("store: %1").arg(why));
    }
    for (std::size_t i = 0; i < requests.size(); ++i) requests[i]->id = ids[i];
}

void BoardStore::checkpoint() {
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    query.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
}

void BoardStore::forEach(const std::function<void(const StoredRequest&)>& visit) const {
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    query.setForwardOnly(true);
    if (!query.exec(
            QStringLiteral("SELECT id, received_ms, peer, script, target, content_type, body"
                           " FROM requests ORDER BY id")))
        throw Error(QStringLiteral("store: %1").arg(query.lastError().text()));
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

}  // namespace sokuho::board
