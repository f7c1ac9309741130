// The follower woken by a change of its file, in virtual time: a notice starts a tick at once
// while the follower waits, none during a tick or while it is stopped or halted; the watch is
// handed the path at every tick, so a lost one comes back; a timer tick that finds the file as
// it was skips the read, but every 10th compares it with the last read, and every 120th once the
// file's stamp has settled.

#include <QtTest>
#include <filesystem>

#include "support/fakes.h"
#include "support/recording_follower_view.h"
#include "support/temp_wine_prefix.h"
#include "upload/log_follower.h"
#include "upload/log_watch.h"

using namespace sokuho;
using sokuho::test::RecordingFollowerView;

namespace {

constexpr const char* kLogPath = "C:\\ZEFA Apli\\Alpine\\Weblog\\20261215\\race1.txt";

QByteArray line(int bib) {
    return "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=" +
           QByteArray::number(bib).rightJustified(3, '0') + "&status=START-1&run=1\r\n";
}

QByteArray lines(int count) {
    QByteArray out;
    for (int bib = 1; bib <= count; ++bib) out += line(bib);
    return out;
}

// lines(3) with the first line corrected: the same size.
QByteArray corrected() {
    QByteArray out = lines(3);
    out.replace("zek=001&status=START-1", "zek=001&status=START-9");
    return out;
}

class FakeWatch final : public LogWatch {
public:
    void watch(const QString& localPath) override { handed << localPath; }
    QStringList handed;
};

struct Rig {
    test::TempWinePrefix prefix;
    test::FakeServices fakes;
    RecordingFollowerView view;
    LogFollower follower{view, fakes.services()};
    FakeWatch watch;
    QString path;

    Rig() { follower.setWatch(&watch); }
    void write(const QByteArray& bytes) { path = prefix.writeFile(kLogPath, bytes); }
    void followAndStart(const QByteArray& bytes) {
        write(bytes);
        follower.followFile(path);
        follower.startStop();
    }
    // Stands in a file system whose time stamps did not move since the follower's read: a
    // rewrite within their resolution. Size and inode still tell.
    void coarseStamps() {
        follower.setStampSource([](const QString& localPath) {
            std::optional<FileStamp> stamp = fileStamp(localPath);
            if (stamp) stamp->modifiedNs = stamp->changedNs = 0;
            return stamp;
        });
    }
    // Timer ticks `count` times, `msApart` of virtual time apart.
    void ticks(int count, int msApart) {
        for (int i = 0; i < count; ++i) {
            fakes.clock.advance(msApart);
            follower.tick();
        }
    }
};

}  // namespace

class TestFollowerWake : public QObject {
    Q_OBJECT
private slots:
    void noticeStartsATick_data();
    void noticeStartsATick();
    void noticeDuringATickStartsNone();
    void watchIsHandedThePathEveryTick();
    void unchangedFileIsReadEveryTenthTick();
    void sameSizeRewriteFoundWithinTenTicks();
    void sameSizeReplacementFoundAtOnce();
    void rewriteWithItsTimeSetBackFoundAtOnce();
    void comparisonsThinOutOnceTheStampSettled_data();
    void comparisonsThinOutOnceTheStampSettled();
};

void TestFollowerWake::noticeStartsATick_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("ticks");
    QTest::newRow("waiting: at once") << QStringLiteral("waiting") << true;
    QTest::newRow("stopped: none") << QStringLiteral("stopped") << false;
    QTest::newRow("halted after No: none") << QStringLiteral("halted") << false;
}

void TestFollowerWake::noticeStartsATick() {
    QFETCH(QString, state);
    QFETCH(bool, ticks);
    Rig rig;
    rig.followAndStart(lines(2));
    if (state == QStringLiteral("halted")) rig.fakes.navigator.failNext = 1;  // and No
    rig.follower.tick();
    if (state == QStringLiteral("stopped")) rig.follower.startStop();
    QCOMPARE(rig.view.armed, state == QStringLiteral("waiting"));
    const std::size_t before = rig.fakes.navigator.urls.size();
    const std::uint64_t reads = rig.follower.reads();

    rig.write(lines(3));
    rig.follower.fileChanged();

    QCOMPARE(rig.fakes.navigator.urls.size(), before + (ticks ? 1 : 0));
    QCOMPARE(rig.follower.reads(), reads + (ticks ? 1 : 0));
    QCOMPARE(rig.view.armed, state == QStringLiteral("waiting"));
}

void TestFollowerWake::noticeDuringATickStartsNone() {
    Rig rig;
    rig.followAndStart(lines(4));
    int pumps = 0;
    rig.fakes.waiter.onPump = [&] {
        if (++pumps != 1) return;
        rig.write(lines(5));
        rig.follower.fileChanged();
    };
    rig.follower.tick();
    // The tick went on with what it had read; the notice started nothing inside it.
    QCOMPARE(rig.fakes.navigator.urls.size(), std::size_t(3));
    QCOMPARE(rig.follower.reads(), std::uint64_t(1));
    // The next timer tick reads, though the size may look alike to the eye.
    rig.follower.tick();
    QCOMPARE(rig.follower.reads(), std::uint64_t(2));
    QCOMPARE(rig.fakes.navigator.urls.size(), std::size_t(4));
}

void TestFollowerWake::watchIsHandedThePathEveryTick() {
    Rig rig;
    rig.followAndStart(lines(2));
    for (int i = 0; i < 3; ++i) rig.follower.tick();
    QCOMPARE(rig.watch.handed, QStringList(3, rig.path));
}

void TestFollowerWake::unchangedFileIsReadEveryTenthTick() {
    // One line, held back for its successor: nothing is sent, so no pause lets the virtual
    // clock run, and the stamp does not settle.
    Rig rig;
    rig.followAndStart(lines(1));
    rig.follower.tick();
    QCOMPARE(rig.follower.reads(), std::uint64_t(1));
    const int repaints = rig.view.repaints;
    for (int i = 0; i < 20; ++i) rig.follower.tick();
    QCOMPARE(rig.follower.reads(), std::uint64_t(3));
    // The reads that found the file as it was had nothing new to show.
    QCOMPARE(rig.view.repaints, repaints);
    // A growth is seen at the next tick, whatever the count.
    rig.write(lines(2));
    rig.follower.tick();
    QCOMPARE(rig.follower.reads(), std::uint64_t(4));
    QCOMPARE(rig.fakes.navigator.urls.size(), std::size_t(1));
}

void TestFollowerWake::sameSizeRewriteFoundWithinTenTicks() {
    Rig rig;
    rig.coarseStamps();
    rig.followAndStart(lines(3));
    rig.follower.tick();
    QCOMPARE(rig.fakes.navigator.urls.size(), std::size_t(2));
    rig.write(corrected());
    int ticks = 0;
    while (rig.fakes.navigator.urls.size() == 2 && ticks < 20) {
        rig.follower.tick();
        ++ticks;
    }
    // The stamp hid the rewrite from the ticks that only look.
    QVERIFY2(ticks > 1 && ticks <= 10, qPrintable(QString::number(ticks)));
    QCOMPARE(rig.fakes.navigator.urls.size(), std::size_t(3));
}

void TestFollowerWake::sameSizeReplacementFoundAtOnce() {
    // Written beside it and renamed over it: with the same size, and time stamps that do not
    // tell, the file under the name is another one, and the next tick reads it.
    Rig rig;
    rig.coarseStamps();
    rig.followAndStart(lines(3));
    rig.follower.tick();
    QCOMPARE(rig.fakes.navigator.urls.size(), std::size_t(2));
    const QString beside = rig.path + QStringLiteral(".new");
    {
        QFile file(beside);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(corrected()), corrected().size());
    }
    QVERIFY(QFile::remove(rig.path));
    QVERIFY(QFile::rename(beside, rig.path));
    rig.follower.tick();
    QCOMPARE(rig.fakes.navigator.urls.size(), std::size_t(3));
}

void TestFollowerWake::rewriteWithItsTimeSetBackFoundAtOnce() {
    // As a copy that keeps the time stamp would do: the change time still moves.
    Rig rig;
    rig.followAndStart(lines(3));
    rig.ticks(30, 500);  // long settled
    const std::uint64_t reads = rig.follower.reads();
    // std::filesystem keeps the system's whole precision (nanoseconds here, 100 ns on Windows).
    const std::filesystem::path path(rig.path.toStdU16String());
    const std::filesystem::file_time_type before = std::filesystem::last_write_time(path);
    rig.write(corrected());
    std::filesystem::last_write_time(path, before);
    rig.follower.tick();
    QCOMPARE(rig.follower.reads(), reads + 1);
    QCOMPARE(rig.fakes.navigator.urls.size(), std::size_t(3));
}

void TestFollowerWake::comparisonsThinOutOnceTheStampSettled_data() {
    QTest::addColumn<int>("msApart");
    QTest::addColumn<int>("reads");  // after the first read and 130 timer ticks
    // The first comparison comes 5 s after the read: the stamp has settled, and the next
    // comparison comes at the 130th tick.
    QTest::newRow("500 ms apart") << 500 << 1 + 2;
    // A comparison within 2 s of the read leaves the stamp unsettled: the 10th, 20th and 30th
    // ticks compare, the 40th (2 s) settles it.
    QTest::newRow("50 ms apart") << 50 << 1 + 4;
    QTest::newRow("no time passing") << 0 << 1 + 13;
}

void TestFollowerWake::comparisonsThinOutOnceTheStampSettled() {
    QFETCH(int, msApart);
    QFETCH(int, reads);
    Rig rig;
    rig.followAndStart(lines(1));  // nothing to send: no pause moves the clock
    rig.follower.tick();
    QCOMPARE(rig.follower.reads(), std::uint64_t(1));
    rig.ticks(130, msApart);
    QCOMPARE(rig.follower.reads(), std::uint64_t(reads));
    QVERIFY(rig.fakes.navigator.urls.empty());
}

QTEST_GUILESS_MAIN(TestFollowerWake)
#include "tst_follower_wake.moc"
