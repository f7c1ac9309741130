// One board per data folder: a second is refused naming the first, a lock left by a board that
// died is taken over, and a folder where no lock can be made is an error of its own.

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "board/data_folder_lock.h"

using namespace sokuho;
using namespace sokuho::board;

class TstDataFolderLock : public QObject {
    Q_OBJECT
private slots:
    void aSecondBoardIsRefusedUntilTheFirstEnds();
    void aLockOfAProcessThatEndedIsTakenOver_data();
    void aLockOfAProcessThatEndedIsTakenOver();
    void aFolderWithoutRoomForTheLockIsAnError();
};

void TstDataFolderLock::aSecondBoardIsRefusedUntilTheFirstEnds() {
    QTemporaryDir dir;
    auto first = std::make_unique<DataFolderLock>(dir.path());
    try {
        DataFolderLock second(dir.path());
        QFAIL("a second lock on the same folder was taken");
    } catch (const DataFolderTaken& e) {
        QCOMPARE(e.holder(), QCoreApplication::applicationPid());
        QCOMPARE(e.folder(), dir.path());
        QVERIFY2(e.text().contains(QDir::toNativeSeparators(dir.path())), qPrintable(e.text()));
    }
    first.reset();
    DataFolderLock again(dir.path());
}

void TstDataFolderLock::aLockOfAProcessThatEndedIsTakenOver_data() {
    QTest::addColumn<QByteArray>("lockText");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("takenOver");
    // A lock as this process writes it (the host as QLockFile names it on each system), its
    // process id put out of reach: one above every system's largest names no process that runs.
    QByteArray dead;
    {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("probe.lock"));
        QLockFile probe(path);
        QVERIFY(probe.tryLock(0));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        dead = written.readAll();
        const qsizetype pidEnd = dead.indexOf('\n');
        QVERIFY(pidEnd > 0);
        dead.replace(0, pidEnd, "2147483600");
    }
    QTest::newRow("a board that crashed") << dead << 0 << true;
    QTest::newRow("an empty lock of before a power cut") << QByteArray() << 3600 << true;
    QTest::newRow("a torn lock of before a power cut") << QByteArray("21") << 3600 << true;
    // Another board has just made its lock and not yet written it.
    QTest::newRow("an empty lock made this moment") << QByteArray() << 0 << false;
}

void TstDataFolderLock::aLockOfAProcessThatEndedIsTakenOver() {
    QFETCH(QByteArray, lockText);
    QFETCH(int, ageSeconds);
    QFETCH(bool, takenOver);
    QTemporaryDir dir;
    QFile stale(QDir(dir.path()).filePath(QString::fromLatin1(DataFolderLock::kFileName)));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write(lockText);
    QVERIFY(stale.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                              QFileDevice::FileModificationTime));
    stale.close();
    if (!takenOver) {
        QVERIFY_THROWS_EXCEPTION(DataFolderTaken, DataFolderLock(dir.path()));
        return;
    }
    DataFolderLock lock(dir.path());
    // Now held for real: the next board is refused.
    QVERIFY_THROWS_EXCEPTION(DataFolderTaken, DataFolderLock(dir.path()));
}

void TstDataFolderLock::aFolderWithoutRoomForTheLockIsAnError() {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("not made"));
    try {
        DataFolderLock lock(missing);
        QFAIL("a lock was taken in a folder that does not exist");
    } catch (const DataFolderTaken&) {
        QFAIL("a folder without a lock was said to be served");
    } catch (const Error& e) {
        QVERIFY2(e.text().contains(QStringLiteral("lock file")), qPrintable(e.text()));
    }
}

QTEST_GUILESS_MAIN(TstDataFolderLock)
#include "tst_data_folder_lock.moc"
