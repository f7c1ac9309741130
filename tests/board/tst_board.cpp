// The Board service: made from what its store holds, and, at each commit, level with everything
// committed before it, another board's requests on the same store included, in id order.

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "board/board.h"

using namespace sokuho::board;

namespace {

StoredRequest report(const std::string& query) {
    StoredRequest r;
    r.receivedMs = 1'797'325'200'000;
    r.peer = "127.0.0.1";
    r.script = "pravelon.php";
    r.target = "/zefa/pravelon.php?tcode=AL2026121501&" + query;
    return r;
}

QStringList targets(const BoardState& state) {
    QStringList t;
    for (const FeedEntry& e : state.feed()) t << e.target.section(QLatin1Char('&'), 1);
    return t;
}

}  // namespace

class TstBoard : public QObject {
    Q_OBJECT
private slots:
    void startsFromWhatTheStoreHolds();
    void aCommitAppliesWhatAnotherBoardCommittedBeforeIt();
};

void TstBoard::startsFromWhatTheStoreHolds() {
    QTemporaryDir dir;
    {
        BoardStore store(dir.path());
        StoredRequest a = report("zek=001&status=START-1");
        StoredRequest b = report("zek=002&status=START-2");
        store.append(a);
        store.append(b);
    }
    Board board(std::make_unique<BoardStore>(dir.path()));
    QCOMPARE(board.state().lastId(), 2);
    const RaceRecord* race = board.state().standings().race(QStringLiteral("AL2026121501"));
    QVERIFY(race && race->find(1) && race->find(2));
}

void TstBoard::aCommitAppliesWhatAnotherBoardCommittedBeforeIt() {
    QTemporaryDir dir;
    Board one(std::make_unique<BoardStore>(dir.path()));
    Board other(std::make_unique<BoardStore>(dir.path()));
    QSignalSpy changed(&one, &Board::changed);

    StoredRequest first = report("zek=001&status=START-2");
    other.commit({&first});
    StoredRequest second = report("zek=002&status=START-1");
    one.commit({&second});

    QCOMPARE(second.id, 2);
    QCOMPARE(targets(one.state()),
             (QStringList{"zek=001&status=START-2", "zek=002&status=START-1"}));
    QCOMPARE(changed.count(), 1);
    const auto runs = changed.at(0).at(0).value<Changes>().runs;
    const std::vector<std::pair<QString, int>> both{{QStringLiteral("AL2026121501"), 2},
                                                    {QStringLiteral("AL2026121501"), 1}};
    QCOMPARE(runs, both);
}

QTEST_GUILESS_MAIN(TstBoard)
#include "tst_board.moc"
