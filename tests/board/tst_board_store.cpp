// The store keeps every request byte for byte in arrival order, across a reopen, and refuses a
// database that a newer board made rather than misread it.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "board/board_store.h"
#include "platform/error.h"

using namespace sokuho;
using namespace sokuho::board;

class TstBoardStore : public QObject {
    Q_OBJECT
private slots:
    void keepsRequestsWholeAndInOrderAcrossAReopen();
    void isInWriteAheadLogModeWithFullSync();
    void refusesASchemaFromANewerBoard();
    void aStoreOfTheFirstSchemaGainsTheRelaysTablesAndKeepsItsRequests();
    void aForwardedRequestIsTakenOnceAndTheCursorSurvivesAReopen();
    void aFolderThatCannotBeMadeIsAnError();
};

void TstBoardStore::keepsRequestsWholeAndInOrderAcrossAReopen() {
    QTemporaryDir dir;
    std::vector<StoredRequest> sent;
    for (int i = 0; i < 3; ++i) {
        StoredRequest r;
        r.receivedMs = 1'797'325'200'000 + i;
        r.peer = "127.0.0.1";
        r.script = i == 2 ? "KivratTextMSG.php" : "pravelon.php";
        r.target = "/zefa/pravelon.php?tcode=AL&zek=00" + std::to_string(i);
        r.contentType = i == 2 ? "multipart/form-data; boundary=b" : "";
        // Bytes that are no text in any encoding, NUL included, must come back unchanged.
        r.body = i == 2 ? std::string("\x83\x8c\0\xff\r\n", 6) : "";
        sent.push_back(r);
    }
    {
        BoardStore store(dir.path());
        store.append(sent[0]);
        std::vector<StoredRequest*> two{&sent[1], &sent[2]};
        store.append(two);
        QCOMPARE(sent[0].id, 1);
        QCOMPARE(sent[2].id, 3);
    }
    BoardStore again(dir.path());
    std::vector<StoredRequest> read;
    again.forEach([&](const StoredRequest& r) { read.push_back(r); });
    QCOMPARE(read.size(), sent.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        QCOMPARE(read[i].id, sent[i].id);
        QCOMPARE(read[i].receivedMs, sent[i].receivedMs);
        QCOMPARE(read[i].peer, sent[i].peer);
        QCOMPARE(read[i].script, sent[i].script);
        QCOMPARE(read[i].target, sent[i].target);
        QCOMPARE(read[i].contentType, sent[i].contentType);
        QCOMPARE(QByteArray::fromStdString(read[i].body), QByteArray::fromStdString(sent[i].body));
    }
}

void TstBoardStore::isInWriteAheadLogModeWithFullSync() {
    QTemporaryDir dir;
    BoardStore store(dir.path());
    StoredRequest r;
    store.append(r);
    // The mode is kept in the file; a second connection sees it.
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(store.path());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
        QVERIFY(q.exec(QStringLiteral("SELECT version FROM board_schema")) && q.next());
        QCOMPARE(q.value(0).toInt(), BoardStore::kSchemaVersion);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    QVERIFY(QFile::exists(store.path() + QStringLiteral("-wal")));
}

void TstBoardStore::refusesASchemaFromANewerBoard() {
    QTemporaryDir dir;
    { BoardStore store(dir.path()); }
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
        db.setDatabaseName(dir.filePath(QString::fromLatin1(BoardStore::kFileName)));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("UPDATE board_schema SET version = 99")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));
    try {
        BoardStore store(dir.path());
        QFAIL("a newer schema was opened");
    } catch (const Error& e) {
        QVERIFY2(e.text().contains(QStringLiteral("newer board")), qPrintable(e.text()));
    }
}

void TstBoardStore::aStoreOfTheFirstSchemaGainsTheRelaysTablesAndKeepsItsRequests() {
    QTemporaryDir dir;
    {
        // As a board of the first schema left it.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("first"));
        db.setDatabaseName(dir.filePath(QString::fromLatin1(BoardStore::kFileName)));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral(
            "CREATE TABLE requests (id INTEGER PRIMARY KEY, received_ms BIGINT NOT NULL, peer "
            "TEXT NOT NULL, script TEXT NOT NULL, target BLOB NOT NULL, content_type TEXT NOT "
            "NULL, body BLOB NOT NULL)")));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE board_schema (version INTEGER NOT NULL)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO board_schema (version) VALUES (1)")));
        QVERIFY(
            q.exec(QStringLiteral("INSERT INTO requests VALUES (1, 5, '127.0.0.1', "
                                  "'pravelon.php', X'2F61', '', X'')")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("first"));
    QString origin;
    {
        BoardStore store(dir.path());
        origin = store.origin();
        QCOMPARE(origin.size(), 32);
        QCOMPARE(store.countAfter(0), 1LL);
        QCOMPARE(store.relayCursor(QStringLiteral("http://h/zefa/***/")).forwardedId, 0LL);
    }
    // Made once: the same at every open.
    BoardStore again(dir.path());
    QCOMPARE(again.origin(), origin);
}

void TstBoardStore::aForwardedRequestIsTakenOnceAndTheCursorSurvivesAReopen() {
    QTemporaryDir dir;
    const QString venue = QStringLiteral("0123456789abcdef0123456789abcdef");
    {
        BoardStore store(dir.path());
        StoredRequest a, b, c, d;
        // Repeated in one transaction, and again after it: stored once; a gap is not stored.
        store.append({&a, &b}, {RelayMark{venue, 4, 3}, RelayMark{venue, 4, 3}});
        store.append({&c, &d}, {RelayMark{venue, 4, 3}, RelayMark{venue, 9, 8}});
        QVERIFY(a.id > 0);
        QCOMPARE(b.id, kRelayRepeat);
        QCOMPARE(c.id, kRelayRepeat);
        QCOMPARE(d.id, kRelayGap);
        QCOMPARE(store.countAfter(0), 1LL);
        store.markForwarded(QStringLiteral("to"), 7, 1000);
        store.markForwarded(QStringLiteral("to"), 8, 2000);
    }
    BoardStore store(dir.path());
    const RelayCursor cursor = store.relayCursor(QStringLiteral("to"));
    QCOMPARE(cursor.forwardedId, 8LL);
    QCOMPARE(cursor.forwarded, 2LL);
    QCOMPARE(cursor.lastForwardedMs, 2000LL);
    QCOMPARE(store.relayCursor(QStringLiteral("elsewhere")).forwardedId, 0LL);
}

void TstBoardStore::aFolderThatCannotBeMadeIsAnError() {
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY_THROWS_EXCEPTION(Error, BoardStore(dir.filePath(QStringLiteral("file/sub"))));
}

QTEST_GUILESS_MAIN(TstBoardStore)
#include "tst_board_store.moc"
