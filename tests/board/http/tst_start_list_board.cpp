// The real sokuho-board given start lists and titles: a timing application's CP932 export and a
// spreadsheet's UTF-8 file by PUT, the names on the run's rows and the category filter, a bad file
// refused with its line while the list before stays, the list and title after a restart, and the
// same from the shell with --import-start-list.

#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/cp932_text.h"
#include "support/board_process.h"
#include "support/loopback_http_server.h"
#include "support/race_script.h"
#include "transport/http_navigator.h"

using namespace sokuho;
using sokuho::test::BoardProcess;

namespace {

const QString kRace = QStringLiteral("AL2026121501");
// The race id is spelled out again here, in kRunPath, in sendRace() and in the title PUTs; all of
// them must change together with kRace.
const QString kListPath = QStringLiteral("/api/races/AL2026121501/start-list");
const QString kRunPath = QStringLiteral("/api/races/AL2026121501/runs/1");

// Bib, name, kana, team and class as a timing application exports them, with a column the board
// must drop ("生年").
const char* const kList =
    "ゼッケン,氏名,フリガナ,所属,クラス,生年\r\n"
    "1,佐藤 太郎,サトウ タロウ,北斗SC,男子A,2010\r\n"
    "2,鈴木 花子,スズキ ハナコ,\"旭川SC, ジュニア\",女子A,2011\r\n"
    "3,<img src=x onerror=alert(1)>,,,男子A,2010\r\n";

// Takes UTF-8 text and returns the bytes a client would upload. A name other than the two tested
// here gives plain UTF-8, which is how the "utf-8" row gets its file.
QByteArray inEncoding(const QString& encoding, const char* utf8) {
    if (encoding == QLatin1String("cp932")) return QByteArray::fromStdString(text::cp932(utf8));
    if (encoding == QLatin1String("utf-8 bom")) return "\xEF\xBB\xBF" + QByteArray(utf8);
    return QByteArray(utf8);
}

// "rank bib name team categoryRank" per ranked row.
QStringList rowsOf(const QJsonObject& run) {
    QStringList rows;
    for (const QJsonValue& v : run.value("ranked").toArray()) {
        const QJsonObject o = v.toObject();
        rows << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(o.value("rank").toInt())
                    .arg(o.value("bib").toString(), o.value("name").toString(QStringLiteral("-")),
                         o.value("team").toString(QStringLiteral("-")))
                    .arg(o.value("categoryRank").toInt());
    }
    return rows;
}

}  // namespace

class TstStartListBoard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void aListNamesTheRows_data();
    void aListNamesTheRows();
    void aBadListIsRefusedAndTheOldOneStays();
    void listAndTitleSurviveARestartAndComeFromTheShell();

private:
    void sendRace();

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<BoardProcess> board_;
    HttpNavigator navigator_{5'000};
};

void TstStartListBoard::initTestCase() {
    sokuho::test::reachLoopbackDirectly();
}

// Runs before each test and each data row, so every encoding starts with an empty store and its
// own board. If the check fails, Qt Test skips the test function.
void TstStartListBoard::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    board_ = std::make_unique<BoardProcess>(dir_->filePath(QStringLiteral("data")));
    QVERIFY2(board_->start(), qPrintable(board_->failure));
}

void TstStartListBoard::cleanup() {
    // The board goes first, since its data lies inside the directory that is removed next.
    board_.reset();
    dir_.reset();
}

// The finishes arrive out of time order, so ranks that merely followed arrival would fail. By time
// the order is 009 (59.00), 001, 003, 002. Bib 009 is missing from kList on purpose of the checks
// below, and "next 1 002" supplies the nextRacer they read.
void TstStartListBoard::sendRace() {
    for (const char* line :
         {"designate 1 AL2026121501", "fin 1 003 1:01.00", "fin 1 001 1:00.50", "fin 1 002 1:02.00",
          "fin 1 009 59.00", "next 1 002"})
        navigator_.navigate(test::reportUrl(board_->base(), QString::fromUtf8(line)));
}

void TstStartListBoard::aListNamesTheRows_data() {
    QTest::addColumn<QString>("encoding");
    QTest::newRow("CP932") << "cp932";
    QTest::newRow("UTF-8") << "utf-8";
    QTest::newRow("UTF-8 with BOM") << "utf-8 bom";
}

void TstStartListBoard::aListNamesTheRows() {
    QFETCH(QString, encoding);
    // The results are in before the list, so the names have to reach rows that already exist.
    sendRace();
    int status = 0;
    const QByteArray answer = board_->put(kListPath, inEncoding(encoding, kList), &status);
    QCOMPARE(status, 200);
    QCOMPARE(QJsonDocument::fromJson(answer).object().value("racers").toInt(), 3);

    const QJsonObject run = board_->json(kRunPath);
    // Bib 1 of the list names 001 of the run. 001 and 003 share 男子A and get category ranks 1 and
    // 2, while 002 is alone in 女子A and gets 1. The quoted team keeps its comma, and the markup
    // comes back as plain text.
    QCOMPARE(rowsOf(run), (QStringList{"1 009 - - 0", "2 001 佐藤 太郎 北斗SC 1",
                                       "3 003 <img src=x onerror=alert(1)> - 2",
                                       "4 002 鈴木 花子 旭川SC, ジュニア 1"}));
    QCOMPARE(run.value("nextRacer").toObject().value("kana").toString(),
             QStringLiteral("スズキ ハナコ"));
    // Searches the raw body rather than known keys, so the year would be found under whatever
    // field it appeared. Bibs 1 and 3 both carry 2010 and both are ranked.
    QVERIFY(!board_->get(kRunPath).contains("2010"));  // the dropped column is nowhere

    // The query is 男子A in percent-encoded UTF-8. Filtering keeps the overall ranks 2 and 3 instead
    // of counting again from 1.
    const QJsonObject men = board_->json(kRunPath + "?category=%E7%94%B7%E5%AD%90A");
    QCOMPARE(rowsOf(men),
             (QStringList{"2 001 佐藤 太郎 北斗SC 1", "3 003 <img src=x onerror=alert(1)> - 2"}));
    // A category nobody is in gives 404, not an empty list.
    board_->get(kRunPath + "?category=X", &status);
    QCOMPARE(status, 404);

    const QJsonObject race = board_->json("/api/races").value("races").toArray()[0].toObject();
    QCOMPARE(race.value("categories").toArray(), (QJsonArray{"男子A", "女子A"}));
    const QByteArray csv = board_->get(kRunPath + ".csv");
    // The gap is 1:00.50 minus the leader's 59.00, so +1.50, written with an apostrophe before the
    // plus sign.
    QVERIFY2(csv.contains("2,001,1:00.50,'+1.50,,,FIN,佐藤 太郎,サトウ タロウ,北斗SC,男子A,1"),
             csv.constData());
}

void TstStartListBoard::aBadListIsRefusedAndTheOldOneStays() {
    sendRace();
    int status = 0;
    board_->put(kListPath, inEncoding("cp932", kList), &status);
    QCOMPARE(status, 200);
    struct Bad {
        QByteArray file;
        QByteArray answer;
    };
    const Bad bads[] = {
        {"bib,name\n1,a\n1,b\n", "400 line 3: "},
        {"bib,team\n1,a\n", "400 "},
        {"bib,name\n1,\x82\n", "400 line 2: "},  // a CP932 lead byte without its second byte
        {"bib,name\n1," + QByteArray(1000, 'x') + "\n", "400 line 2: "},
    };
    for (const Bad& bad : bads) {
        const QByteArray answer = board_->put(kListPath, bad.file, &status);
        QCOMPARE(status, 400);
        // The single newline check holds the reason to one line.
        QVERIFY2(answer.startsWith(bad.answer) && answer.count('\n') == 1, answer.constData());
    }
    // 413 instead of 400: this body is refused for its size, not for what it says.
    board_->put(kListPath, QByteArray(70 * 1024, 'x'), &status);
    QCOMPARE(status, 413);
    // Row 1 is bib 001, behind the unlisted 009. Its name must still come from the first PUT after
    // all the refused ones.
    QCOMPARE(rowsOf(board_->json(kRunPath))[1], QStringLiteral("2 001 佐藤 太郎 北斗SC 1"));

    board_->put(QStringLiteral("/api/races/AL2026121501"), R"({"title":""})", &status);
    QCOMPARE(status, 400);
    board_->put(QStringLiteral("/api/races/AL2026121501"),
                R"({"title":")" + QByteArray(101, 'x') + R"("})", &status);
    QCOMPARE(status, 400);
}

void TstStartListBoard::listAndTitleSurviveARestartAndComeFromTheShell() {
    sendRace();
    int status = 0;
    board_->put(kListPath, inEncoding("utf-8", kList), &status);
    QCOMPARE(status, 200);
    board_->put(QStringLiteral("/api/races/AL2026121501"),
                QStringLiteral(R"({"title":"第45回 市民スキー大会 大回転"})").toUtf8(), &status);
    QCOMPARE(status, 200);
    board_->stop();
    // The same BoardProcess starts again on the same data directory, so the list and title can
    // only come from what was stored.
    QVERIFY2(board_->start(), qPrintable(board_->failure));
    const QJsonObject race = board_->json("/api/races").value("races").toArray()[0].toObject();
    QCOMPARE(race.value("title").toString(), QStringLiteral("第45回 市民スキー大会 大回転"));
    QCOMPARE(rowsOf(board_->json(kRunPath))[1], QStringLiteral("2 001 佐藤 太郎 北斗SC 1"));
    board_->stop();

    // From the shell: a CP932 file replaces the list, a bad one changes nothing and says why.
    const QString file = dir_->filePath(QStringLiteral("list.csv"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(inEncoding("cp932", "ゼッケン,氏名\r\n1,高橋 健\r\n"));
    // Closing flushes the file before the other process reads it. Opening it again with WriteOnly
    // below truncates it, so the bad file fully replaces the good one.
    out.close();
    // Runs the board program on the data directory of the stopped board. Both output streams are
    // joined, so the checks need not know which one carries the message.
    const auto import = [&](const QStringList& args, QByteArray* said) {
        QProcess p;
        p.start(
            QStringLiteral(SOKUHO_BOARD_EXE),
            QStringList{"--data", dir_->filePath(QStringLiteral("data")), "--race", kRace} + args);
        p.waitForFinished(20'000);
        *said = p.readAllStandardOutput() + p.readAllStandardError();
        return p.exitCode();
    };
    QByteArray said;
    QCOMPARE(import({"--import-start-list", file, "--title", "大回転"}, &said), 0);
    QVERIFY2(said.contains("stored 1 racers and the title"), said.constData());
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("bib,name\nx,a\n");
    out.close();
    QCOMPARE(import({"--import-start-list", file}, &said), 2);
    QVERIFY2(said.contains("line 2"), said.constData());

    QVERIFY2(board_->start(), qPrintable(board_->failure));
    // The imported file has no team or class column, so the team falls back to "-" and the
    // category rank to 0. Had the import merged into the old list, 北斗SC would still be here.
    QCOMPARE(rowsOf(board_->json(kRunPath))[1], QStringLiteral("2 001 高橋 健 - 0"));
    QCOMPARE(board_->json("/api/races").value("races").toArray()[0].toObject().value("title"),
             QJsonValue(QStringLiteral("大回転")));
}

QTEST_GUILESS_MAIN(TstStartListBoard)
#include "tst_start_list_board.moc"
