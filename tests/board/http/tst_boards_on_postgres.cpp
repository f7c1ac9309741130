// Two real sokuho-board processes on one throwaway PostgreSQL cluster: what either takes, both
// show, in the order it was taken; a board killed and started again has missed nothing; with
// the database gone, ingest answers 503 and keeps nothing, and both boards come back by
// themselves once it returns; a start list given to one board names the other's rows; a venue
// relay's request sent to both at once is stored once.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "support/board_process.h"
#include "support/loopback_http_server.h"
#include "support/race_script.h"
#include "support/temp_postgres.h"
#include "transport/url_encoding.h"

using namespace sokuho;
using sokuho::test::BoardProcess;
using sokuho::test::TempPostgres;

namespace {

// A page's WebSocket, keeping every notice it was sent.
class Viewer {
public:
    bool open(quint16 port) {
        QSignalSpy connected(&socket_, &QWebSocket::connected);
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString& t) {
            notices.push_back(QJsonDocument::fromJson(t.toUtf8()).object());
        });
        socket_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/live").arg(port)));
        return connected.wait(10'000);
    }
    // The versions of the run notices seen, in the order they came.
    QList<int> runVersions() const {
        QList<int> v;
        for (const QJsonObject& n : notices)
            if (n.value("topic").toString() == QLatin1String("run"))
                v << n.value("version").toInt();
        return v;
    }
    QList<QJsonObject> notices;

private:
    QWebSocket socket_;
};

}  // namespace

class TstBoardsOnPostgres : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void reportsThroughEitherBoardReachEveryViewerInOrder();
    void aKilledBoardMissesNothing();
    void withTheDatabaseDownIngestIs503AndNothingHalfStored();
    void aStartListGivenToOneBoardNamesTheOthersRows();
    void aForwardedRequestSentToBothBoardsAtOnceIsStoredOnce();

private:
    QStringList databaseArguments() const {
        return {"--database", pg_.address(), "--database-password-file", pg_.passwordFile()};
    }
    // The ingest answer's status for one line of the race script, sent through `board`.
    int send(BoardProcess& board, const QString& line);
    static QByteArray runOf(BoardProcess& board) {
        return board.get(
            QStringLiteral("/api/races/%1/runs/1").arg(QString::fromStdString(test::kRaceCode)));
    }
    static int lastVersion(BoardProcess& board) {
        return QJsonDocument::fromJson(runOf(board)).object().value("version").toInt();
    }
    long long storedRows();

    TempPostgres pg_;
    QTemporaryDir dir_;
    std::unique_ptr<BoardProcess> a_, b_;
    QNetworkAccessManager network_;
    QStringList sent_;  // the targets answered 200, in order
};

void TstBoardsOnPostgres::initTestCase() {
    sokuho::test::reachLoopbackDirectly();
    qunsetenv("PGPASSWORD");
    network_.setProxy(QNetworkProxy::NoProxy);
    QVERIFY2(pg_.start(), qPrintable(pg_.failure));
    a_ = std::make_unique<BoardProcess>(dir_.filePath("a"));
    b_ = std::make_unique<BoardProcess>(dir_.filePath("b"));
    QVERIFY2(a_->start(databaseArguments()), qPrintable(a_->failure));
    QVERIFY2(b_->start(databaseArguments()), qPrintable(b_->failure));
    for (BoardProcess* board : {a_.get(), b_.get()})
        QVERIFY(!board->firstOutput().contains(TempPostgres::password().toUtf8()));
}

void TstBoardsOnPostgres::cleanupTestCase() {
    a_.reset();
    b_.reset();
    pg_.stop();
}

int TstBoardsOnPostgres::send(BoardProcess& board, const QString& line) {
    const std::string target =
        encodeRequestTarget(splitHttpUrl(test::reportUrl(board.base(), line)).target);
    QNetworkReply* reply = network_.get(
        QNetworkRequest(QUrl::fromEncoded(QByteArray::fromStdString(board.origin() + target))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(15'000, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    if (status == 200) sent_ << QString::fromStdString(target);
    return status;
}

long long TstBoardsOnPostgres::storedRows() {
    long long rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "count");
        db.setHostName("127.0.0.1");
        db.setPort(pg_.port());
        db.setDatabaseName("postgres");
        db.setUserName("postgres");
        db.setPassword(TempPostgres::password());
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec("SELECT COUNT(*) FROM requests") && q.next()) rows = q.value(0).toLongLong();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("count");
    return rows;
}

void TstBoardsOnPostgres::reportsThroughEitherBoardReachEveryViewerInOrder() {
    Viewer onA, onB;
    QVERIFY(onA.open(a_->port()));
    QVERIFY(onB.open(b_->port()));
    // Bibs finish alternately at A and B; bib 5 corrects its own time, through the other board.
    const QStringList race{"fin 1 1 1:05.00", "fin 1 2 1:03.00", "fin 1 3 1:04.00",
                           "fin 1 4 1:01.00", "fin 1 5 1:02.00", "fin 1 5 1:06.00"};
    for (int i = 0; i < race.size(); ++i) QCOMPARE(send(i % 2 == 0 ? *a_ : *b_, race[i]), 200);

    // The board that took the last report has applied it before answering; the other may be
    // a moment behind.
    const int last = lastVersion(race.size() % 2 == 0 ? *b_ : *a_);
    for (Viewer* viewer : {&onA, &onB}) {
        QTRY_VERIFY_WITH_TIMEOUT(
            !viewer->runVersions().isEmpty() && viewer->runVersions().last() == last, 10'000);
        QList<int> sorted = viewer->runVersions();
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(viewer->runVersions(), sorted);
    }
    QCOMPARE(lastVersion(*a_), last);
    QCOMPARE(runOf(*b_), runOf(*a_));
    QCOMPARE(a_->feed(), sent_);
    QCOMPARE(b_->feed(), sent_);
    const QJsonArray ranked =
        QJsonDocument::fromJson(runOf(*b_)).object().value("ranked").toArray();
    QStringList order;
    for (const QJsonValue& row : ranked) order << row.toObject().value("bib").toString();
    QCOMPARE(order, (QStringList{"004", "002", "003", "001", "005"}));
}

void TstBoardsOnPostgres::aKilledBoardMissesNothing() {
    QCOMPARE(send(*b_, "fin 1 6 1:07.00"), 200);
    b_->kill();
    for (const char* line : {"fin 1 7 1:08.00", "dnf 1 8", "next 1 9"})
        QCOMPARE(send(*a_, QString::fromLatin1(line)), 200);
    QVERIFY2(b_->start(databaseArguments()), qPrintable(b_->failure));
    QCOMPARE(b_->feed(), sent_);
    QCOMPARE(runOf(*b_), runOf(*a_));

    // And it takes reports again, which the other board shows.
    Viewer onA;
    QVERIFY(onA.open(a_->port()));
    QCOMPARE(send(*b_, "start 1 9"), 200);
    const int last = lastVersion(*b_);
    QTRY_VERIFY_WITH_TIMEOUT(onA.runVersions().contains(last), 10'000);
    QCOMPARE(runOf(*a_), runOf(*b_));
}

void TstBoardsOnPostgres::withTheDatabaseDownIngestIs503AndNothingHalfStored() {
    QCOMPARE(storedRows(), sent_.size());
    Viewer onB;
    QVERIFY(onB.open(b_->port()));
    const QByteArray before = runOf(*b_);

    pg_.stop();
    QCOMPARE(send(*a_, "fin 1 9 1:09.00"), 503);
    QCOMPARE(send(*b_, "fin 1 9 1:09.00"), 503);
    // What the boards already hold is still shown.
    QCOMPARE(runOf(*b_), before);

    QVERIFY2(pg_.start(), qPrintable(pg_.failure));
    QCOMPARE(storedRows(), sent_.size());
    // The uploader sends it again until it is taken; no board was restarted.
    int status = 0;
    for (int attempt = 0; attempt < 50 && status != 200; ++attempt) {
        status = send(*a_, "fin 1 9 1:09.00");
        if (status != 200) QTest::qWait(200);
    }
    QCOMPARE(status, 200);
    QCOMPARE(storedRows(), sent_.size());
    const int last = lastVersion(*a_);
    QTRY_VERIFY_WITH_TIMEOUT(onB.runVersions().contains(last), 10'000);
    QCOMPARE(b_->feed(), sent_);
    QCOMPARE(runOf(*b_), runOf(*a_));
    // B's own ingest works again too.
    QCOMPARE(send(*b_, "next 1 10"), 200);
    QCOMPARE(storedRows(), sent_.size());
}

void TstBoardsOnPostgres::aStartListGivenToOneBoardNamesTheOthersRows() {
    int status = 0;
    const QString path =
        QStringLiteral("/api/races/%1/start-list").arg(QString::fromStdString(test::kRaceCode));
    a_->put(path, QStringLiteral("ゼッケン,氏名,クラス\r\n4,高橋 健,男子\r\n").toUtf8(), &status);
    QCOMPARE(status, 200);
    const auto nameOf4 = [this] {
        const QJsonArray ranked =
            QJsonDocument::fromJson(runOf(*b_)).object().value("ranked").toArray();
        for (const QJsonValue& row : ranked)
            if (row.toObject().value("bib").toString() == QLatin1String("004"))
                return row.toObject().value("name").toString();
        return QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(nameOf4(), QStringLiteral("高橋 健"), 10'000);
}
void TstBoardsOnPostgres::aForwardedRequestSentToBothBoardsAtOnceIsStoredOnce() {
    const long long before = storedRows();
    // A relay that timed out at one board and tried again at the other, behind one address.
    std::vector<QNetworkReply*> replies;
    for (int round = 0; round < 3; ++round) {
        for (BoardProcess* board : {a_.get(), b_.get()}) {
            QNetworkRequest request(QUrl(QString::fromStdString(board->base()) +
                                         "pravelon.php?tcode=AL2026121501&zek=077&run=1"
                                         "&status=START1"));
            request.setRawHeader("Sokuho-Relay", "0123456789abcdef0123456789abcdef 41 40");
            request.setRawHeader("Sokuho-Relay-Received", "2026-12-18T01:02:03.456Z");
            replies.push_back(network_.get(request));
        }
    }
    QEventLoop loop;
    for (QNetworkReply* reply : replies)
        QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
            if (std::all_of(replies.begin(), replies.end(),
                            [](QNetworkReply* r) { return r->isFinished(); }))
                loop.quit();
        });
    QTimer::singleShot(15'000, &loop, &QEventLoop::quit);
    loop.exec();
    for (QNetworkReply* reply : replies) {
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();
    }
    QCOMPARE(storedRows(), before + 1);
}

QTEST_GUILESS_MAIN(TstBoardsOnPostgres)
#include "tst_boards_on_postgres.moc"
