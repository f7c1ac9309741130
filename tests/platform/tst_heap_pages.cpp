/*
 * Checks how the program decides to start itself again with large heap pages switched on in glibc,
 * and what it runs with afterwards. Two decisions are tested on plain inputs: which tunables to
 * set, and whether a new start would run the same program. The last test starts a real probe
 * process and works out the expected tunables with the first of these functions, fed with the
 * kernel setting of this machine.
 */
#include <QFile>
#include <QProcess>
#include <QtTest>

#include "platform/heap_pages.h"

using namespace sokuho;

namespace {

// The kernel lists all modes and puts the active one in brackets. An unreadable file gives an
// empty string, which the tunables test treats like a kernel without the setting.
QString kernelMode() {
    QFile file(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

}  // namespace

class TestHeapPages : public QObject {
    Q_OBJECT
private slots:
    // QByteArray() is null and QByteArray("") is empty but not null; the rows rely on that
    // difference both for the input and for the wanted result.
    void tunables_data() {
        QTest::addColumn<QByteArray>("current");  // null: GLIBC_TUNABLES not set
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QByteArray>("wanted");  // null: left alone
        const QByteArray madvise = "always [madvise] never\n";
        QTest::newRow("unset, pages on request")
            << QByteArray() << madvise << QByteArray("glibc.malloc.hugetlb=1");
        // An empty variable is treated like an unset one, so no stray ":" comes before the new
        // entry.
        QTest::newRow("empty, pages on request")
            << QByteArray("") << madvise << QByteArray("glibc.malloc.hugetlb=1");
        QTest::newRow("other tunables kept")
            << QByteArray("glibc.malloc.tcache_count=7") << madvise
            << QByteArray("glibc.malloc.tcache_count=7:glibc.malloc.hugetlb=1");
        // A value that is already there wins, even 0, so a user who switched large pages off keeps
        // them off.
        QTest::newRow("already chosen: off")
            << QByteArray("glibc.malloc.hugetlb=0") << madvise << QByteArray();
        QTest::newRow("already chosen, among others")
            << QByteArray("glibc.malloc.check=0:glibc.malloc.hugetlb=1") << madvise << QByteArray();
        // Only the madvise mode calls for a change: with "always" the pages come unasked, and with
        // "never" asking has no effect.
        QTest::newRow("large pages always")
            << QByteArray() << QByteArray("[always] madvise never") << QByteArray();
        QTest::newRow("large pages never")
            << QByteArray() << QByteArray("always madvise [never]") << QByteArray();
        QTest::newRow("no such kernel setting") << QByteArray() << QByteArray() << QByteArray();
    }
    void tunables() {
        QFETCH(QByteArray, current);
        QFETCH(QByteArray, mode);
        QFETCH(QByteArray, wanted);
        // The null is passed on as nullptr, as getenv gives it; constData() of a null array points
        // to an empty string and would hide the difference.
        const std::optional<std::string> got = tunablesForLargeHeapPages(
            current.isNull() ? nullptr : current.constData(), mode.toStdString());
        QCOMPARE(got.has_value(), !wanted.isNull());
        if (got) QCOMPARE(QByteArray::fromStdString(*got), wanted);
    }

    // A new start is right only when the running file and argv[0] end in the same name; the
    // folders may differ.
    void startsAgainAsItself_data() {
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("argv0");
        QTest::addColumn<bool>("again");
        QTest::newRow("found on the path") << "/usr/bin/sokuho"
                                           << "sokuho" << true;
        QTest::newRow("by its path") << "/opt/x/sokuho"
                                     << "./sokuho" << true;
        QTest::newRow("through the dynamic loader")
            << "/usr/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2"
            << "./sokuho" << false;
        // Linux appends " (deleted)" to the path of a running program whose file is gone, so the
        // names no longer match.
        QTest::newRow("its file replaced since") << "/usr/bin/sokuho (deleted)"
                                                 << "sokuho" << false;
        QTest::newRow("under another name") << "/usr/bin/sokuho"
                                            << "live" << false;
        QTest::newRow("no name") << "/usr/bin/sokuho"
                                 << "" << false;
    }
    void startsAgainAsItself() {
        QFETCH(QString, running);
        QFETCH(QString, argv0);
        QFETCH(bool, again);
        // The namespace is needed: inside the class the plain name means this test slot.
        QCOMPARE(sokuho::startsAgainAsItself(running.toStdString(), argv0.toStdString()), again);
    }

    // The real start again: what the program then runs with, on this machine's kernel.
    void startsAgainWithItsArguments_data() {
        QTest::addColumn<QByteArray>("current");
        QTest::newRow("unset") << QByteArray();
        QTest::newRow("chosen off") << QByteArray("glibc.malloc.hugetlb=0");
        QTest::newRow("other tunables") << QByteArray("glibc.malloc.tcache_count=7");
    }
    void startsAgainWithItsArguments() {
        QFETCH(QByteArray, current);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removed first, so that a value from the tester's own environment cannot reach the probe
        // and the "unset" row is really unset.
        env.remove(QStringLiteral("GLIBC_TUNABLES"));
        if (!current.isNull()) env.insert(QStringLiteral("GLIBC_TUNABLES"), current);
        QProcess probe;
        probe.setProcessEnvironment(env);
        // A blank inside an argument and text beyond ASCII would show arguments being split or
        // recoded on the second start.
        const QStringList arguments{QStringLiteral("two words"), QStringLiteral("速報"), QString()};
        probe.start(QStringLiteral(HEAP_PAGES_PROBE), arguments);
        QVERIFY(probe.waitForFinished(30'000));
        QCOMPARE(probe.exitCode(), 0);

        const std::optional<std::string> wanted = tunablesForLargeHeapPages(
            current.isNull() ? nullptr : current.constData(), kernelMode().toStdString());
        // Without a wanted change the probe must still see the value it was given; for an unset
        // variable it prints an empty line, which equals the null array here.
        const QByteArray expected = wanted ? QByteArray::fromStdString(*wanted) : current;
        const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split('\n');
        // The first line holds the tunables and the next three the arguments; the cut drops the
        // empty piece that split leaves after the last newline.
        QCOMPARE(lines.mid(0, 4), QStringList{QString::fromUtf8(expected)} + arguments);
    }
};

QTEST_MAIN(TestHeapPages)
#include "tst_heap_pages.moc"
