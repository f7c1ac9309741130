// The guard against a second window: the first start holds, a later one asks it to the front and
// ends, and neither a normal end nor a crash keeps the next start out.

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

#include "app/single_window.h"

namespace {

const QString kSettings = QStringLiteral("C:/ZEFA Apli/Alpine/Pravelon.ini");

// A later start, in a thread of its own: it waits for the first start's answer, which comes
// from the test's event loop.
class LaterStart {
public:
    LaterStart(const QString& folder, const QString& key)
        : thread_(QThread::create([this, folder, key] {
              SingleWindow start(folder, key);
              claimed_ = start.claim();
              done_ = true;
          })) {
        thread_->start();
    }
    ~LaterStart() { thread_->wait(); }
    bool done() const { return done_; }
    bool claimed() const { return claimed_; }

private:
    std::atomic<bool> done_{false};
    std::atomic<bool> claimed_{false};
    std::unique_ptr<QThread> thread_;  // last: it starts once the flags are there
};

}  // namespace

class TestSingleWindow : public QObject {
    Q_OBJECT

private slots:
    void laterStartBringsTheFirstToTheFront();
    void otherSettingsHaveTheirOwnWindow();
    void nextStartAfterTheFirstEnded_data();
    void nextStartAfterTheFirstEnded();
};

void TestSingleWindow::laterStartBringsTheFirstToTheFront() {
    QTemporaryDir folder;
    SingleWindow first(folder.path(), kSettings);
    QSignalSpy front(&first, &SingleWindow::comeToFront);
    QVERIFY(first.claim());

    LaterStart later(folder.path(), kSettings);
    QTRY_VERIFY(later.done());
    QVERIFY(!later.claimed());
    QCOMPARE(front.count(), 1);
}

void TestSingleWindow::otherSettingsHaveTheirOwnWindow() {
    QTemporaryDir folder;
    SingleWindow first(folder.path(), kSettings);
    QVERIFY(first.claim());
    LaterStart other(folder.path(), QStringLiteral("D:/Race/Pravelon.ini"));
    QTRY_VERIFY(other.done());
    QVERIFY(other.claimed());
}

void TestSingleWindow::nextStartAfterTheFirstEnded_data() {
    QTest::addColumn<bool>("crashed");
    QTest::newRow("a normal end") << false;
    QTest::newRow("a crash, its lock left behind") << true;
}

void TestSingleWindow::nextStartAfterTheFirstEnded() {
    QFETCH(bool, crashed);
    QTemporaryDir folder;
    {
        SingleWindow first(folder.path(), kSettings);
        QVERIFY(first.claim());
    }
    if (crashed) {
        // The lock as a start that died holding it leaves it: written as the system's lock
        // writes it, but naming a process that no longer runs (no system gives out this number).
        SingleWindow dead(folder.path(), kSettings);
        QLockFile held(dead.lockFile());
        QVERIFY(held.tryLock(0));
        QFile lock(dead.lockFile());
        QVERIFY(lock.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = lock.readAll().split('\n');
        lock.close();
        held.unlock();
        QCOMPARE(lines.value(0), QByteArray::number(QCoreApplication::applicationPid()));
        lines[0] = "4194305";
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(lines.join('\n'));
    }

    SingleWindow next(folder.path(), kSettings);
    QVERIFY(next.claim());
    // It holds now: the start after it is turned away.
    LaterStart later(folder.path(), kSettings);
    QTRY_VERIFY(later.done());
    QVERIFY(!later.claimed());
}

QTEST_GUILESS_MAIN(TestSingleWindow)
#include "tst_single_window.moc"
