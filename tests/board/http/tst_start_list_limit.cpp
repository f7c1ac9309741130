// The one limit on a start list, in bytes of what the board keeps of it, on both paths that
// store one: the operator's PUT (its handler, in-process, since the transport's own body limit
// is lower) and the shell's --import-start-list (the real program). A list just within it is
// taken and shown, also after a restart; one just over it is refused with the reason, and
// nothing is stored.

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "board/board.h"
#include "board/http/race_admin.h"
#include "board/race_entries.h"
#include "support/board_process.h"
#include "support/loopback_http_server.h"
#include "support/race_script.h"
#include "support/sized_start_list.h"
#include "transport/http_navigator.h"

using namespace sokuho;
using namespace sokuho::board;

namespace {

const QString kRace = QStringLiteral("AL2026121501");

// How many racers the race shows; -1 when it has no entries at all.
int racersOf(const BoardState& state) {
    const RaceEntries* entries = state.entries(kRace);
    return entries ? int(entries->racers.size()) : -1;
}

}  // namespace

class TstStartListLimit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::reachLoopbackDirectly(); }
    void theFixtureKeepsWhatItSays();
    void thePutTakesWhatFitsOnly_data();
    void thePutTakesWhatFitsOnly();
    void theShellTakesWhatFitsOnly_data();
    void theShellTakesWhatFitsOnly();

private:
    void limitRows();
};

void TstStartListLimit::theFixtureKeepsWhatItSays() {
    for (const qsizetype size :
         {qsizetype(kMostStartListBytes), qsizetype(kMostStartListBytes) + 1}) {
        const QByteArray file = test::startListKeptAs(size);
        const auto read = readStartList(std::string_view(file.constData(), file.size()));
        QVERIFY(std::holds_alternative<std::vector<Racer>>(read));
        QCOMPARE(keptStartList(std::get<std::vector<Racer>>(read)).size(), size);
        // The file itself is smaller than what is kept: the limit is not the file's.
        QVERIFY(file.size() < qsizetype(kMostStartListBytes));
    }
}

void TstStartListLimit::limitRows() {
    QTest::addColumn<qsizetype>("kept");
    QTest::addColumn<bool>("taken");
    QTest::newRow("exactly the limit") << qsizetype(kMostStartListBytes) << true;
    QTest::newRow("one byte over") << qsizetype(kMostStartListBytes) + 1 << false;
}

void TstStartListLimit::thePutTakesWhatFitsOnly_data() {
    limitRows();
}

void TstStartListLimit::thePutTakesWhatFitsOnly() {
    QFETCH(qsizetype, kept);
    QFETCH(bool, taken);
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const QByteArray file = test::startListKeptAs(kept);
    const int racers = int(file.count('\n')) - 1;
    {
        Board board(std::make_unique<BoardStore>(data));
        RaceAdmin admin(board);
        HttpRequest request;
        request.params.insert("race", kRace);
        request.body = file;
        const Answer answer = admin.putStartList(request);
        if (taken) {
            QCOMPARE(int(answer.status), 200);
            QCOMPARE(racersOf(board.state()), racers);
        } else {
            QCOMPARE(int(answer.status), 400);
            QCOMPARE(answer.body, "400 the list as kept takes " + QByteArray::number(kept) +
                                      " bytes, over the 1048576 a start list may take\n");
            QCOMPARE(racersOf(board.state()), -1);
        }
    }
    // Started again on the same store: what was taken is shown, nothing else was stored.
    Board again(std::make_unique<BoardStore>(data));
    QCOMPARE(racersOf(again.state()), taken ? racers : -1);
}

void TstStartListLimit::theShellTakesWhatFitsOnly_data() {
    limitRows();
}

void TstStartListLimit::theShellTakesWhatFitsOnly() {
    QFETCH(qsizetype, kept);
    QFETCH(bool, taken);
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    const QByteArray file = test::startListKeptAs(kept);
    const int racers = int(file.count('\n')) - 1;
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();

    QProcess import;
    import.start(QStringLiteral(SOKUHO_BOARD_EXE),
                 {"--data", data, "--race", kRace, "--import-start-list", path});
    QVERIFY(import.waitForFinished(60'000));
    const QByteArray said = import.readAllStandardOutput() + import.readAllStandardError();
    if (taken) {
        QCOMPARE(import.exitCode(), 0);
        QVERIFY2(said.contains("stored " + QByteArray::number(racers) + " racers"),
                 said.constData());
    } else {
        QCOMPARE(import.exitCode(), 2);
        QVERIFY2(said.contains(path.toLocal8Bit() + ": the list as kept takes " +
                               QByteArray::number(kept) + " bytes, over the 1048576"),
                 said.constData());
    }

    // The board started on the store shows what the shell said it stored, and only that.
    test::BoardProcess board(data);
    QVERIFY2(board.start(), qPrintable(board.failure));
    HttpNavigator(5'000).navigate(test::reportUrl(board.base(), "designate 1 AL2026121501"));
    const QJsonArray races = board.json(QStringLiteral("/api/races")).value("races").toArray();
    QCOMPARE(races.size(), 1);
    QCOMPARE(races[0].toObject().value("categories").toArray().isEmpty(), !taken);
    board.stop();
    QCOMPARE(racersOf(Board(std::make_unique<BoardStore>(data)).state()), taken ? racers : -1);
}

QTEST_GUILESS_MAIN(TstStartListLimit)
#include "tst_start_list_limit.moc"
