// The last-line hold on its own, in virtual time: the last line waits for a successor, or, with a
// release time set, until it has stood complete and unchanged that long; a change of it, or a new
// last line, starts the wait again.

#include <QtTest>

#include "support/fakes.h"
#include "upload/last_line_hold.h"

using namespace sokuho;

namespace {

// One look at the file: its lines, whether the text ends in a line break, when, and how many
// lines may go.
struct Look {
    QByteArrayList lines;
    bool complete = true;
    int atMs = 0;
    int sendable = 0;
};

}  // namespace

Q_DECLARE_METATYPE(QList<Look>)

class TestLastLineHold : public QObject {
    Q_OBJECT
private slots:
    void sendable_data();
    void sendable();
};

void TestLastLineHold::sendable_data() {
    QTest::addColumn<int>("releaseAfter");
    QTest::addColumn<QList<Look>>("looks");
    const QByteArrayList ab{"a", "b"};
    const QByteArrayList abc{"a", "b", "c"};
    QTest::newRow("no lines") << 3 << QList<Look>{{{}, true, 0, 0}};
    QTest::newRow("0: held until a line follows")
        << 0 << QList<Look>{{ab, true, 0, 1}, {ab, true, 600'000, 1}, {abc, true, 600'500, 2}};
    QTest::newRow("3: released after 3 s complete and unchanged")
        << 3 << QList<Look>{{ab, true, 0, 1}, {ab, true, 2'999, 1}, {ab, true, 3'000, 2}};
    QTest::newRow("corrected in place: the wait starts again")
        << 3
        << QList<Look>{{ab, true, 0, 1},
                       {{"a", "B"}, true, 2'000, 1},
                       {{"a", "B"}, true, 4'000, 1},
                       {{"a", "B"}, true, 5'000, 2}};
    QTest::newRow("without a break: never, and the wait counts from the break")
        << 3
        << QList<Look>{{ab, false, 0, 1},
                       {ab, false, 600'000, 1},
                       {ab, true, 601'000, 1},
                       {ab, true, 604'000, 2}};
    QTest::newRow("a new last line waits afresh") << 3
                                                  << QList<Look>{{ab, true, 0, 1},
                                                                 {abc, true, 2'500, 2},
                                                                 {abc, true, 5'000, 2},
                                                                 {abc, true, 5'500, 3}};
}

void TestLastLineHold::sendable() {
    QFETCH(int, releaseAfter);
    QFETCH(QList<Look>, looks);
    test::FakeClock clock;
    LastLineHold hold(clock);
    hold.setReleaseAfter(releaseAfter);
    const QDateTime start = clock.now();
    for (qsizetype i = 0; i < looks.size(); ++i) {
        std::vector<std::string_view> lines;
        for (const QByteArray& line : looks[i].lines)
            lines.emplace_back(line.constData(), static_cast<size_t>(line.size()));
        clock.set(start.addMSecs(looks[i].atMs));
        const std::size_t got = hold.sendable(lines, looks[i].complete);
        QVERIFY2(got == static_cast<std::size_t>(looks[i].sendable),
                 qPrintable(QStringLiteral("look %1: %2").arg(i).arg(got)));
    }
}

QTEST_GUILESS_MAIN(TestLastLineHold)
#include "tst_last_line_hold.moc"
