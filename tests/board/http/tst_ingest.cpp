// Ingest in-process: reports that arrive together are committed together and each is answered
// only once it is in the store; a store that does not take them answers 503 to each, keeps none,
// and the next report is taken again.

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "board/board.h"
#include "board/http/ingest.h"

using namespace sokuho::board;

namespace {

HttpRequest report(int bib) {
    HttpRequest r;
    r.path = "/zefa/pravelon.php";
    r.query = "tcode=AL2026121501&zek=" + QByteArray::number(bib) + "&status=START-1";
    r.peer = QHostAddress(QHostAddress::LocalHost);
    return r;
}

// Makes the store's file refuse every new request, as a full disk would, through a connection of
// its own; `refuse` false lets it take them again.
void refuseInserts(const QString& file, bool refuse) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "refuser");
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(refuse ? QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON requests "
                                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                              : QStringLiteral("DROP TRIGGER refuse")));
    }
    QSqlDatabase::removeDatabase("refuser");
}

}  // namespace

class TstIngest : public QObject {
    Q_OBJECT
private slots:
    void reportsThatArriveTogetherAreCommittedTogetherThenAnswered();
    void aStoreThatRefusesAnswers503AndKeepsNothing();
};

void TstIngest::reportsThatArriveTogetherAreCommittedTogetherThenAnswered() {
    QTemporaryDir dir;
    Board board(std::make_unique<BoardStore>(dir.path()));
    Ingest ingest(board, RequestLimits{});
    QSignalSpy changed(&board, &Board::changed);
    std::vector<int> answers;
    std::vector<long long> keptWhenAnswered;
    for (int bib = 1; bib <= 3; ++bib)
        ingest.take(Script::Status, report(bib), [&](const Answer& a) {
            answers.push_back(int(a.status));
            keptWhenAnswered.push_back(board.state().lastId());
        });
    QVERIFY(answers.empty());  // nothing is answered before it is stored
    QTRY_COMPARE(answers.size(), 3u);
    QCOMPARE(answers, (std::vector<int>{200, 200, 200}));
    QCOMPARE(keptWhenAnswered, (std::vector<long long>{3, 3, 3}));
    QCOMPARE(changed.count(), 1);  // one commit, one change for the viewers
}

void TstIngest::aStoreThatRefusesAnswers503AndKeepsNothing() {
    QTemporaryDir dir;
    Board board(std::make_unique<BoardStore>(dir.path()));
    Ingest ingest(board, RequestLimits{});
    refuseInserts(dir.filePath(QString::fromLatin1(BoardStore::kFileName)), true);
    // Why, for the operator's log; not for the sender.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("disk full")));
    std::vector<Answer> answers;
    const auto keep = [&](const Answer& a) { answers.push_back(a); };
    ingest.take(Script::Status, report(1), keep);
    ingest.take(Script::Status, report(2), keep);
    QTRY_COMPARE(answers.size(), 2u);
    for (const Answer& a : answers) {
        QCOMPARE(a.status, Status::ServiceUnavailable);
        QCOMPARE(a.headers, (Headers{{"Retry-After", "1"}}));
        QVERIFY(!a.body.contains("disk full"));
    }
    QCOMPARE(board.state().lastId(), 0);

    refuseInserts(dir.filePath(QString::fromLatin1(BoardStore::kFileName)), false);
    ingest.take(Script::Status, report(3), keep);
    QTRY_COMPARE(answers.size(), 3u);
    QCOMPARE(answers.back().status, Status::Ok);
    QCOMPARE(board.state().feed().size(), 1u);
}

QTEST_GUILESS_MAIN(TstIngest)
#include "tst_ingest.moc"
