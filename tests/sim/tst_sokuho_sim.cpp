#include <QProcess>
#include <QtTest>

#include "platform/cp932_text.h"
#include "sim/race_entries.h"
#include "sim/race_log.h"

using namespace sokuho;
using namespace sokuho::sim;

// The program as run.sh and an official use it: it names the file first and the start list
// beside it second, writes the race whole, and refuses what would break the log's lines.
class TestSokuhoSim : public QObject {
    Q_OBJECT

    struct Run {
        int exitCode;
        QByteArray out;
        QByteArray err;
    };

    static Run runSim(const QStringList& args) {
        QProcess sim;
        // As text: a Windows program ends its lines with CR LF.
        sim.start(QStringLiteral(SOKUHO_SIM_EXE), args, QIODevice::ReadWrite | QIODevice::Text);
        if (!sim.waitForFinished(30000)) {
            sim.kill();
            sim.waitForFinished();
        }
        return {sim.exitCode(), sim.readAllStandardOutput(), sim.readAllStandardError()};
    }

private slots:
    void writesTheRaceAndItsStartListAndNamesTheFilesFirst() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("race.txt"));
        const Run run =
            runSim({QStringLiteral("--fast"), QStringLiteral("--racers"), QStringLiteral("6"),
                    QStringLiteral("--seed"), QStringLiteral("4"), QStringLiteral("--race"),
                    QStringLiteral("AL2026121501"), QStringLiteral("--out"), path});
        QCOMPARE(run.exitCode, 0);
        const QList<QByteArray> printed = run.out.split('\n');
        // Named as the system writes paths: with backslashes on Windows.
        QCOMPARE(printed.value(0), QDir::toNativeSeparators(path).toUtf8());
        const QString listPath = dir.filePath(QStringLiteral("race-startlist.csv"));
        QCOMPARE(printed.value(1), QDir::toNativeSeparators(listPath).toUtf8());

        QByteArray expected;
        for (const std::string& line :
             raceLog({Category::Alpine, 6, 4}, "http://127.0.0.1/zefa/", "AL2026121501"))
            expected += QByteArray::fromStdString(line) + "\r\n";
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), expected);

        QFile list(listPath);
        QVERIFY(list.open(QIODevice::ReadOnly));
        QCOMPARE(list.readAll(),
                 QByteArray::fromStdString(startListCsv(raceEntries({Category::Alpine, 6, 4}))));
    }

    void refusesWhatWouldBreakTheLog_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("race code not 12 bytes")
            << QStringList{QStringLiteral("--race"), QStringLiteral("AL20261215")};
        QTest::newRow("line break in the base URL")
            << QStringList{QStringLiteral("--base"), QStringLiteral("http://127.0.0.1/\r\nx/")};
        QTest::newRow("unknown category")
            << QStringList{QStringLiteral("--category"), QStringLiteral("SJ")};
        QTest::newRow("no racers") << QStringList{QStringLiteral("--racers"), QStringLiteral("0")};
        QTest::newRow("negative pace")
            << QStringList{QStringLiteral("--pace"), QStringLiteral("-1")};
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--racer=3")};
    }
    void refusesWhatWouldBreakTheLog() {
        QFETCH(QStringList, args);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("race.txt"));
        const Run run = runSim(args + QStringList{QStringLiteral("--out"), path});
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.startsWith("sokuho-sim: "));
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(startListPath(path)));
    }

    void helpGoesToTheOutput() {
        const Run run = runSim({QStringLiteral("--help")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.startsWith("Usage: "), run.out.constData());
        // The default folder as this system writes it, not the other system's way of saying it
        // (the help wraps its lines at blanks, such as the one in "ZEFA Apli").
        const QString folder =
            QFileInfo(defaultLogPath(Category::Alpine, QDateTime::currentDateTime())).path();
        const QString help = QString::fromUtf8(run.out).simplified();
        QVERIFY2(help.contains(QDir::toNativeSeparators(folder)), qPrintable(help.right(300)));
    }
};

QTEST_GUILESS_MAIN(TestSokuhoSim)
#include "tst_sokuho_sim.moc"
